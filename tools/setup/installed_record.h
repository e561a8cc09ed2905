// The record of the packages the setup program installed into the user's
// tree: "<tree>/.pellix-installed.ini", whose [Installed] section has
// SETUP.INI's form ("<package>.qvz=<version>,<revision>", the index's
// version and revision at the install). The update mode refreshes every
// installed package whose revision in the index is newer, and Fetchy's
// update check counts them, from it.
#pragma once

#include "apps/fetchy/package_index.h"
#include "apps/fetchy/update_settings.h"

#include <string>

namespace pellix::setup {

// The record of `tree`.
std::string InstalledRecordPath(const std::string& tree);

// Records `package` of the index at `index_path` as installed in `tree`
// at the index's version and revision (0,0 when its line gives none).
// false with the reason in *error; the record is then as it was.
bool RecordInstalled(const std::string& tree, const std::string& index_path, const std::string& package,
                     std::string* error);

// Where the installation's index and installed list lie for `tree`: the
// network index and Setup.INI beside the common INI `common_ini`, and the
// tree's record.
fetchy::UpdateSettings UpdateSources(const std::string& common_ini, const std::string& tree);

}  // namespace pellix::setup
