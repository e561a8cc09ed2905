// Mirrors: found files under a source folder are copied into a local
// cache folder and used from there.
#pragma once

#include "lokadis/store.h"

#include <string>

namespace lokadis {

// Builds the mirror list from [Mirrors] of the user's INI, then of the
// common INI. The caller holds the lock.
void LoadMirrors(Store& store);

// Copies a found file to its mirror and changes path to the copy; a path
// without a mirror, or whose copy fails, stays as it is. The list is read
// under the store's lock; the copy is made without it.
void MirrorCopy(std::string& path);

}  // namespace lokadis
