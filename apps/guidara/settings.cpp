#include "apps/guidara/settings.h"

#include "apps/guidara/report.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"
#include "platform/settings_file.h"

#include <cstdlib>
#include <unistd.h>

namespace guidara {
namespace {

std::string ini_file_name(const std::string& program_path) {
    std::string base = program_path.substr(program_path.find_last_of('/') + 1);
    if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    return base + ".INI";
}

// The file, when it is there and may be trusted: its reader templates are
// commands Guidara runs. One that is there but not trusted is reported.
bool usable(const std::string& path) {
    if (access(path.c_str(), F_OK) != 0)
        return false;
    std::string why;
    if (pellix::platform::trusted_settings_file(path, &why))
        return true;
    ReportMessage(("WARNING: The INI file is " + why + ", passed over: ").c_str(), path.c_str());
    return false;
}

std::string found_beside_program(const std::string& program_path, const std::string& name) {
    std::size_t slash = program_path.find_last_of('/');
    if (slash == std::string::npos || program_path[0] != '/')
        return {};
    for (std::string folder = program_path.substr(0, slash);; folder.erase(folder.find_last_of('/'))) {
        for (const std::string& candidate : {folder + "/" + name, folder + "/Pellix/Guidara/" + name}) {
            ReportMessage("Check INI File: ", candidate.c_str());
            if (usable(candidate))
                return candidate;
        }
        if (folder.find('/') == std::string::npos)
            return {};
    }
}

}  // namespace

std::string FindPrivateIni(const std::string& program_path) {
    std::string name = ini_file_name(program_path);
    // Only the installation's files: a bare name would be read from the
    // current folder, which anyone may have filled.
    std::string path;
    const char* found = LKDearch("$TEXMF/guidara//", name.c_str());
    if (found && usable(found))
        path = found;
    else
        path = found_beside_program(program_path, name);
    ReportMessage("Private INI file: ", path.empty() ? "none" : path.c_str());
    return path;
}

GuidaraSettings LoadSettings(const std::string& private_ini) {
    GuidaraSettings settings;
    settings.private_ini = private_ini;
    settings.trace = std::atoi(pellix::platform::ini_value(private_ini, "Setup", "Trace").value_or("0").c_str());
    std::string root = pellix::platform::ini_value(private_ini, "Setup", "Root").value_or("");
    for (std::size_t at; (at = root.find("%s")) != std::string::npos;)
        root.erase(at, 2);
    settings.root = root;
    return settings;
}

}  // namespace guidara
