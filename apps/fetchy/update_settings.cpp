/*
 * Climbs from the program's folder to the root until it finds a setup INI it accepts, then turns
 * the [Info] values into a request URL and an index path. The folder has to be settled first,
 * because the index pattern is expanded with it. Each value falls back to its default on its own,
 * so an INI may give just some of them.
 */
#include "apps/fetchy/update_settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "platform/ini.h"
#include "platform/settings_file.h"
#include "platform/setup_ini_name.h"

namespace fetchy {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultIndexPattern = "%s/Update/ls-R.net";
constexpr int kMaxFolderSubstitutions = 3;

std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string InfoValue(const std::string& ini, const char* key, const char* fallback) {
    if (ini.empty())
        return fallback;
    std::optional<std::string> value = pellix::platform::ini_value(ini, "Info", key);
    // A key that is present but has no value counts as missing.
    return value && !value->empty() ? *value : fallback;
}

// Only "%s" is replaced: the pattern comes from a file and is never used as
// a printf format.
std::string ExpandFolderPattern(std::string pattern, const std::string& folder) {
    std::size_t at = 0;
    for (int done = 0; done < kMaxFolderSubstitutions; ++done) {
        at = pattern.find("%s", at);
        if (at == std::string::npos)
            break;
        pattern.replace(at, 2, folder);
        // Steps over the inserted folder, so a "%s" in the folder's own name is not expanded in
        // turn.
        at += folder.size();
    }
    return pattern;
}

// The identifier as a query value: unreserved characters stay, every other
// byte is %XX.
std::string QueryEscape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be invalid for isalnum and would index kHex out of
    // range.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

UpdateSettings LoadUpdateSettings(const std::string& program_folder) {
    UpdateSettings settings;
    settings.setup_folder = program_folder;
    std::error_code error;
    for (fs::path folder = fs::absolute(program_folder, error);; folder = folder.parent_path()) {
        const std::string candidate = pellix::platform::setup_ini_in(folder.string());
        if (pellix::platform::trusted_settings_file(candidate)) {
            settings.setup_ini = candidate;
            settings.setup_folder = folder.string();
            break;
        }
        // The root is its own parent, which ends the climb.
        if (folder == folder.parent_path() || folder.empty())
            break;
    }
    const std::string& ini = settings.setup_ini;
    settings.xref_url = InfoValue(ini, "XRef", kDefaultXRefUrl) +
                        "?request=" + QueryEscape(InfoValue(ini, "Id", kDefaultInstallationId));
    // Slashes runs before the expansion, so a backslash in the real folder name is kept.
    settings.index_path = ExpandFolderPattern(
        Slashes(InfoValue(ini, "TEXMFNETMAP", kDefaultIndexPattern)), settings.setup_folder);
    return settings;
}

std::string ProgramPath() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

}  // namespace fetchy
