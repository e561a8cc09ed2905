/*
 * Builds paths in one per-user configuration folder, which is created on request; an empty
 * XDG_CONFIG_HOME counts as unset, and without HOME the folder is /.config/Pellix.
 */
#include "ps/system_folders.h"

#include <stdlib.h>

#include <algorithm>

#include "ps/kernel_paths.h"

std::string PS_WindowsFolder() {
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    std::string folder = base + "/Pellix";
    PS_mkdirs(folder.c_str());
    return folder;
}

std::string PS_RegistryFile() { return PS_WindowsFolder() + "/registry.ini"; }

std::string PS_ProfilePath(const std::string& name) {
    std::string path = name;
    // Must come before the search for '/', so that sub\x.ini counts as a path and not as a bare
    // name.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return PS_WindowsFolder() + "/win.ini";
    if (path.find('/') == std::string::npos) return PS_WindowsFolder() + "/" + path;
    return path;
}
