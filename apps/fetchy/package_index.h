// The local network package index (ls-R.net) and the installed packages:
// those of SETUP.INI's [Installed] section, each overridden by the record
// the setup program keeps of what it installed into the user's tree.
//
// The index begins with comment lines ('%'); "%revision=<n>" gives its
// revision. Package lines begin with ':' and hold ':'-separated fields:
// field 1 is the package name, field 2 its version, field 4 its revision.
// [Installed] keys are the package name followed by ".qvz", values
// "<version>,<revision>".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The record of the user's tree, in [Installed]'s form.
inline constexpr const char* kInstalledRecordName = ".pellix-installed.ini";
inline constexpr const char* kInstalledSection = "Installed";

struct IndexPackage {
    std::string name;
    double version = 0;
    int revision = 0;
};

// The [Installed] key and value of a package at the index's version and
// revision.
std::string InstalledKey(const std::string& package);
std::string InstalledValue(const IndexPackage& package);

// Every package line of the index, in index order (a line without a
// version or revision gives 0); nullopt when the index cannot be opened.
std::optional<std::vector<IndexPackage>> ReadIndexPackages(const std::string& index_path);

// The installed packages whose revision is below the index's, in index
// order; a package that neither [Installed] nor the record lists is not
// installed and never counts. nullopt when the index cannot be opened.
std::optional<std::vector<IndexPackage>> OutdatedPackages(const UpdateSettings& settings);

// How many they are; -1 when the index cannot be opened.
int CountOutdatedPackages(const UpdateSettings& settings);

}  // namespace fetchy
