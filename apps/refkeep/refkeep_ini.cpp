/*
 * Reads settings through the platform's INI functions, with one shared path kept inside ini_path.
 * Each query passes that path on again, so SetRefkeepIniPath changes the source for later calls.
 * The size arguments limit results in bytes, counting a terminator.
 */
#include "apps/refkeep/refkeep_ini.h"

#include <unistd.h>

#include <climits>

#include "platform/ini.h"
#include "platform/settings_file.h"
#include "build_paths.h"

using pellix::platform::ini_key_names;
using pellix::platform::ini_section_names;
using pellix::platform::ini_value;

namespace {

std::string default_ini_path()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no NUL, so its result gives the length.
    if (n > 0) {
        std::string path(self, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        size_t dot = path.rfind('.');
        // "/opt/rk/refkeep.bin" becomes "/opt/rk/refkeep.INI"; a dot in a folder name, as in
        // "/opt/v1.2/refkeep", lies before the last slash and is left alone.
        if (dot != std::string::npos && dot > slash) path.erase(dot);
        path += ".INI";
        // Beside the program only when the user or the installation owns it.
        if (pellix::platform::trusted_settings_file(path)) return path;
    }
    return std::string(PELLIX_TEXMF_DIR) + "/refkeep/refkeep.INI";
}

std::string& ini_path()
{
    static std::string path = default_ini_path();
    return path;
}

}  // namespace

const std::string& RefkeepIniPath() { return ini_path(); }
void SetRefkeepIniPath(const std::string& path) { ini_path() = path; }

std::string IniText(const char* section, const char* key, const char* fallback, size_t size)
{
    std::string text = ini_value(ini_path(), section, key).value_or(fallback);
    // With size 64 at most 63 bytes stay; size 0 sets no limit.
    if (size > 0 && text.size() > size - 1) text.resize(size - 1);
    return text;
}

std::vector<std::string> IniSectionLines(const char* section, size_t size)
{
    std::vector<std::string> lines;
    size_t used = 1;  // the empty line that ends the section text
    for (const std::string& key : ini_key_names(ini_path(), section)) {
        std::string line = key + "=" + ini_value(ini_path(), section, key.c_str()).value_or("");
        // A line costs its length plus 1: "a=b" raises `used` from 1 to 5. The first line that is
        // too long ends the list, even if a later one would fit.
        if (used + line.size() + 1 > size) break;
        used += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> IniSectionKeys(const char* section)
{
    return ini_key_names(ini_path(), section);
}

std::vector<std::string> IniEntryTypes()
{
    std::vector<std::string> types;
    for (std::string& name : ini_section_names(ini_path()))
        if (!name.empty() && name[0] != '*') types.push_back(std::move(name));
    return types;
}

std::string AppTitle() { return IniText("Preamble", "AppName", "Refkeep", 64); }
