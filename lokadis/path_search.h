// Finding one name along a search path: through the file databases where
// they cover an element, on disk elsewhere.
#pragma once

#include "lokadis/attachment.h"
#include "lokadis/store.h"

#include <optional>
#include <string>
#include <vector>

namespace lokadis {

// The database answer for name in element: a path, "" when the databases
// cover the element but do not hold the name (the disk is then not
// searched), nothing when no database covers the element.
std::optional<std::string> DBLookup(Store& store, const std::string& name, const std::string& element);

// The first path of name along elements, or nothing. Holds the store's
// lock for the database lookups only, never while the disk is searched:
// a lock the caller holds in `held` (or one taken here) serves the lookups
// up to the first folder searched on disk, which finds `held` empty; it may
// still be held on return.
std::optional<std::string> SearchPaths(const std::vector<std::string>& elements, const std::string& name,
                                       std::optional<LockedStore>& held);

// The first file called name in folder or its subfolders. Folders are
// visited in sorted order, each (device, inode) once, so results do not
// depend on the order of directory listings and symbolic-link loops end.
std::optional<std::string> search_recursively(const std::string& folder, const std::string& name);

// The definition of name in section of the INI files that elements name:
// the keys name, name with its last character turned into '*', with its
// last two, ..., "*" are tried in order, each in every file; the first
// value found wins, with each '*' in it replaced by the part of name that
// the key's '*' stood for.
std::optional<std::string> SearchDefinition(const std::vector<std::string>& elements, const std::string& section,
                                            const std::string& name);

}  // namespace lokadis
