/*
 * Reads the package index and the installed records into plain values and compares them by
 * revision. ReadIndexPackages cuts each package line with SplitFields; OutdatedPackages lays the
 * two installed records over one another in a map and keeps the index entries whose installed
 * revision is lower. Both sides of that lookup pass through LowerName, so their keys must go on
 * being built alike. An index that cannot be opened is reported apart from one without packages.
 */
#include "apps/fetchy/package_index.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "apps/fetchy/decimal_text.h"
#include "platform/ini.h"

namespace fetchy {
namespace {

// Only this much of a line is looked at.
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxCommentLine = 127;
constexpr std::size_t kMaxInstalledValue = 63;
constexpr int kMaxFields = 16;
constexpr int kNameField = 1;
constexpr int kVersionField = 2;
constexpr int kRevisionField = 4;

constexpr std::string_view kRevisionComment = "%revision=";

// The installed revision from a value "<real>,<revision>"; 0 when the value
// carries none.
int InstalledRevision(const std::string& value) {
    // Both start at 0 because sscanf assigns only what it can read: "1.0,3" gives revision 3,
    // while "1.0" or a value that does not begin with a number leaves it at 0.
    float version = 0;
    int revision = 0;
    std::sscanf(value.substr(0, kMaxInstalledValue).c_str(), "%g,%d", &version, &revision);
    return revision;
}

std::string LowerName(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast through unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// [Installed] of one file into `installed`: key (lower case, as INI keys
// compare without case) to installed revision.
void ReadInstalled(const std::string& ini, std::map<std::string, int>& installed) {
    if (ini.empty())
        return;
    for (const std::string& key : pellix::platform::ini_key_names(ini, kInstalledSection)) {
        std::optional<std::string> value = pellix::platform::ini_value(ini, kInstalledSection, key.c_str());
        if (value)
            installed[LowerName(key)] = InstalledRevision(*value);
    }
}

double LeadingReal(std::string_view text) {
    float version = 0;
    std::sscanf(std::string(text.substr(0, kMaxInstalledValue)).c_str(), "%g", &version);
    return version;
}

}  // namespace

// The line ":base:1.0:p:3:" gives an empty field 0, then base, 1.0, p, 3 and an empty field 5, so
// 6 is returned. The fields are views into `line` and last only as long as its text.
int SplitFields(std::string_view line, std::string_view* fields, int max) {
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = line.find(':', start);
        if (count < max)
            fields[count] =
                line.substr(start, colon == std::string_view::npos ? colon : colon - start);
        ++count;
        if (colon == std::string_view::npos)
            return count;
        start = colon + 1;
    }
}

bool ReadIndexRevision(const std::string& index_path, int& revision) {
    std::ifstream index(index_path, std::ios::binary);
    if (!index)
        return false;
    revision = 0;
    std::string line;
    // An empty line ends the search like any other non-comment line.
    while (std::getline(index, line) && !line.empty() && line[0] == '%') {
        const std::string_view comment = std::string_view(line).substr(0, kMaxCommentLine);
        if (comment.starts_with(kRevisionComment)) {
            revision = LeadingDecimal(comment.substr(kRevisionComment.size()));
            break;
        }
    }
    return true;
}

std::string InstalledKey(const std::string& package) { return package + ".qvz"; }

std::string InstalledValue(const IndexPackage& package) {
    // %g drops trailing zeros: version 1.0 at revision 3 becomes "1,3", which InstalledRevision
    // reads back as 3.
    char value[64];
    std::snprintf(value, sizeof value, "%g,%d", package.version, package.revision);
    return value;
}

std::optional<std::vector<IndexPackage>> ReadIndexPackages(const std::string& index_path) {
    std::ifstream index(index_path, std::ios::binary);
    if (!index)
        return std::nullopt;
    std::vector<IndexPackage> packages;
    std::string line;
    while (std::getline(index, line)) {
        const std::string_view kept = std::string_view(line).substr(0, kMaxLine);
        if (!kept.starts_with(':'))
            continue;
        std::string_view fields[kMaxFields];
        const int count = SplitFields(kept, fields, kMaxFields);
        if (count <= kNameField || fields[kNameField].empty())
            continue;
        // The name is copied because the fields point into `line`, which the next getline
        // overwrites.
        packages.push_back({std::string(fields[kNameField]), count > kVersionField ? LeadingReal(fields[kVersionField]) : 0,
                            count > kRevisionField ? LeadingDecimal(fields[kRevisionField]) : 0});
    }
    return packages;
}

std::optional<std::vector<IndexPackage>> OutdatedPackages(const UpdateSettings& settings) {
    std::optional<std::vector<IndexPackage>> packages = ReadIndexPackages(settings.index_path);
    if (!packages)
        return std::nullopt;
    // The record comes last: what setup installed into the user's tree
    // is newer than what the installation was set up with.
    std::map<std::string, int> installed;
    ReadInstalled(settings.setup_ini, installed);
    ReadInstalled(settings.installed_record, installed);
    std::vector<IndexPackage> outdated;
    for (IndexPackage& package : *packages) {
        // A package Base is looked up as base.qvz. Installed revision 3 against 4 in the index is
        // outdated, 4 against 4 is not. An installed value without a revision counts as 0, so any
        // positive index revision is newer.
        const auto entry = installed.find(LowerName(InstalledKey(package.name)));
        if (entry != installed.end() && entry->second < package.revision)
            outdated.push_back(std::move(package));
    }
    return outdated;
}

int CountOutdatedPackages(const UpdateSettings& settings) {
    const auto outdated = OutdatedPackages(settings);
    return outdated ? static_cast<int>(outdated->size()) : -1;
}

}  // namespace fetchy
