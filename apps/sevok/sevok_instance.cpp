/*
 * Derives every name of an instance from the id in its "-!" argument, so that two starts with the
 * same id arrive at the same lock and service. It also prepares the arguments one start hands to
 * another.
 */
#include "apps/sevok/sevok_instance.h"

#include <cstring>

namespace sevok {

namespace {

bool safe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!';
}

// An empty path stays empty instead of turning into the folder itself.
std::string absolute(const std::string& path, const std::string& folder) {
    if (path.empty() || path[0] == '/') return path;
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + path;
}

// Until Set_Current_Instance is called these are the names of the default id "0".
InstanceNames& current() {
    static InstanceNames names = Instance_Names(0, nullptr);
    return names;
}

}  // namespace

// The first "-!" argument wins: "-!abc" gives "abc", and a bare "-!" an empty id, not "0".
std::string Given_Instance_Id(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg && arg[0] == '-' && arg[1] == '!') return std::string(arg + 2).substr(0, INSTANCE_ID_LIMIT);
    }
    return "0";
}

std::string Sanitize_Instance_Id(const std::string& id) {
    std::string out = id.substr(0, INSTANCE_ID_LIMIT);
    // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores.
    for (char& c : out)
        if (!safe(c)) c = '_';
    return out;
}

InstanceNames Instance_Names(int argc, char** argv) {
    const std::string given = Given_Instance_Id(argc, argv);
    InstanceNames names;
    // Only exactly "-!!" means console mode; "-!!x" is a window instance with the id "!x".
    names.console = given == "!";
    names.id = Sanitize_Instance_Id(given);
    names.frame_name = "SEVOK-" + names.id;
    names.service_name = "Pellix.SEVOK.DDE." + names.id;
    names.app_id = "Pellix.SEVOK.ID." + names.id;
    return names;
}

std::vector<std::string> Handed_Over_Arguments(int argc, char** argv, const std::string& folder) {
    static const std::string export_option = "-export:";
    std::vector<std::string> handed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Tested before the general '-' case, which would leave the output path relative: with
        // /work, "-export:a.pdf" becomes "-export:/work/a.pdf".
        if (arg.compare(0, export_option.size(), export_option) == 0)
            handed.push_back(export_option + absolute(arg.substr(export_option.size()), folder));
        else if (arg.empty() || arg[0] == '-')
            handed.push_back(arg);
        else
            handed.push_back(absolute(arg, folder));
    }
    return handed;
}

void Set_Current_Instance(const InstanceNames& names) { current() = names; }

const InstanceNames& Current_Instance() { return current(); }

}  // namespace sevok
