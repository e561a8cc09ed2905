// The local network package index (ls-R.net) and the installed packages of
// SETUP.INI's [Installed] section.
//
// The index begins with comment lines ('%'); "%revision=<n>" gives its
// revision. Package lines begin with ':' and hold ':'-separated fields:
// field 1 is the package name, field 4 its revision.
#pragma once

#include <string_view>

#include "apps/fetchy/update_settings.h"

namespace fetchy {

// Cuts `line` at every ':' and stores up to `max` fields (the text before
// the first ':' is field 0). Returns the number of fields, which may be
// more than `max`.
int SplitFields(std::string_view line, std::string_view* fields, int max);

// The index's revision from its leading comment lines; 0 when the first
// non-comment line or the end comes before a "%revision=" comment. Returns
// false when the index cannot be opened.
bool ReadIndexRevision(const std::string& index_path, int& revision);

// The installed packages whose revision is below the index's; a package
// that [Installed] does not list is not installed and never counts.
// -1 when the index cannot be opened.
int CountOutdatedPackages(const UpdateSettings& settings);

}  // namespace fetchy
