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
constexpr int kRevisionField = 4;

constexpr std::string_view kRevisionComment = "%revision=";

// The installed revision from a value "<real>,<revision>"; 0 when the value
// carries none.
int InstalledRevision(const std::string& value) {
    float version = 0;
    int revision = 0;
    std::sscanf(value.substr(0, kMaxInstalledValue).c_str(), "%g,%d", &version, &revision);
    return revision;
}

std::string LowerName(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// [Installed] read once: key (lower case, as INI keys compare without
// case) to installed revision.
std::map<std::string, int> InstalledPackages(const std::string& setup_ini) {
    std::map<std::string, int> installed;
    if (setup_ini.empty())
        return installed;
    for (const std::string& key : pellix::platform::ini_key_names(setup_ini, "Installed")) {
        std::optional<std::string> value =
            pellix::platform::ini_value(setup_ini, "Installed", key.c_str());
        if (value)
            installed.emplace(LowerName(key), InstalledRevision(*value));
    }
    return installed;
}

}  // namespace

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
    while (std::getline(index, line) && !line.empty() && line[0] == '%') {
        const std::string_view comment = std::string_view(line).substr(0, kMaxCommentLine);
        if (comment.starts_with(kRevisionComment)) {
            revision = LeadingDecimal(comment.substr(kRevisionComment.size()));
            break;
        }
    }
    return true;
}

int CountOutdatedPackages(const UpdateSettings& settings) {
    std::ifstream index(settings.index_path, std::ios::binary);
    if (!index)
        return -1;
    const std::map<std::string, int> installed = InstalledPackages(settings.setup_ini);
    int outdated = 0;
    std::string line;
    while (std::getline(index, line)) {
        const std::string_view kept = std::string_view(line).substr(0, kMaxLine);
        if (!kept.starts_with(':'))
            continue;
        std::string_view fields[kMaxFields];
        if (SplitFields(kept, fields, kMaxFields) <= kRevisionField)
            continue;
        const auto entry = installed.find(LowerName(std::string(fields[kNameField]) + ".qvz"));
        if (entry != installed.end() && entry->second < LeadingDecimal(fields[kRevisionField]))
            ++outdated;
    }
    return outdated;
}

}  // namespace fetchy
