/*
 * Finds the INI files that configuration is read from. The user's has a fixed path under the
 * application-data folder and is filled once, from the shared profile; the common one is searched
 * for, and a candidate has to pass the trust check before its path is returned. Trouble while
 * copying the profile goes to the log, and the user's path is returned even when nothing could be
 * written there. Without a usable common INI the result is an empty string.
 */
#include "lokadis/config_files.h"

#include "lokadis/internal_log.h"
#include "lokadis/search_modes.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "build_paths.h"

namespace lokadis {
namespace {

// An existing entry of that name counts as success. mkdir makes a single level, so a missing
// parent has to be made first.
bool make_folder(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A configuration file that another user could have put there, or that
// others may change, could redirect every search of this user.
bool trustworthy_file(const std::string& path) {
    std::string why;
    if (pellix::platform::trusted_settings_file(path, &why)) return true;
    if (why != "not a regular file") LKDLog(("WARNING: " + why + ", passed over: ").c_str(), path.c_str());
    return false;
}

}  // namespace

std::string application_data_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.config";
}

std::string shared_profile_folder() { return application_data_folder() + "/Pellix"; }

std::string prepare_user_ini() {
    std::string folder = shared_profile_folder();
    std::string user_ini = folder + "/texmf.ini";
    if (access(user_ini.c_str(), F_OK) == 0)
        return user_ini;
    LKDLog("Initialize User Profile: ", user_ini.c_str());
    std::string shared = folder + "/Pellix.INI";
    LKDLog("By using Shared Profile: ", shared.c_str());
    std::string problem;
    std::ifstream in(shared, std::ios::binary);
    std::ostringstream text;
    if (access(shared.c_str(), F_OK) != 0) {
        problem = "There is no shared profile `" + shared + "' to initialize user profile";
    } else if (!in || !(text << in.rdbuf())) {
        // An empty profile ends up here too: inserting a stream buffer that yields no characters
        // sets failbit.
        problem = "Can't read shared profile: " + shared;
    } else {
        // The result can be ignored: without this folder the mkdir beneath it fails as well, and
        // the message takes its cause from errno.
        make_folder(application_data_folder());
        if (!make_folder(folder) ||
            !pellix::platform::durable_write_file(user_ini, text.str(), pellix::platform::plain_file_mode(), ".ini-"))
            // The cause before the path: a message holds 100 bytes.
            problem = "Can't write user profile, " + pellix::platform::failure_cause(errno) + ": " + user_ini;
    }
    if (!problem.empty())
        LKDLog("There is problem: ", problem.c_str());
    return user_ini;
}

std::string locate_common_ini() {
    // A TEXMF.INI named outright is the only one: when it is missing (or
    // passed over), silently using another installation would be worse.
    if (const char* given = std::getenv("PELLIX_TEXMF_INI"); given && *given)
        return trustworthy_file(given) ? given : "";
    // From /opt/tex/bin this tries that folder, then /opt/tex and /opt; the next cut leaves an
    // empty string, which ends the loop before the root folder is tried.
    for (std::string folder = program_folder(); !folder.empty(); folder.erase(folder.find_last_of('/'))) {
        std::string candidate = folder + "/TEXMF.INI";
        if (trustworthy_file(candidate))
            return candidate;
    }
    if (std::string own = std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI"; trustworthy_file(own))
        return own;
    return {};
}

}  // namespace lokadis
