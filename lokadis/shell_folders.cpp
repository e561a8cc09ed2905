/*
 * Maps a few special-folder numbers to paths built from the environment, which is read afresh on
 * each call.
 */
#include "lokadis/shell_folders.h"

#include "lokadis/config_files.h"

#include <cstdlib>

namespace lokadis {
namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

std::string data_home() {
    // An XDG_DATA_HOME that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return xdg;
    return home() + "/.local/share";
}

}  // namespace

std::optional<std::string> special_folder(int n) {
    switch (n) {
    case 0:   // desktop
        return home() + "/Desktop";
    case 5:   // personal documents
        return home() + "/Documents";
    case 26:  // roaming application data
        return application_data_folder();
    case 28:  // local application data
        return data_home();
    case 40:  // the user's profile
        return home();
    default:
        // Nothing, rather than an empty string, tells an unknown number from a folder.
        return std::nullopt;
    }
}

}  // namespace lokadis
