#include "apps/guidara/settings.h"

#include "apps/guidara/report.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"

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

std::string found_beside_program(const std::string& program_path, const std::string& name) {
    std::size_t slash = program_path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    for (std::string folder = program_path.substr(0, slash);; folder.erase(folder.find_last_of('/'))) {
        for (const std::string& candidate : {folder + "/" + name, folder + "/Pellix/Guidara/" + name}) {
            ReportMessage("Check INI File: ", candidate.c_str());
            if (access(candidate.c_str(), F_OK) == 0)
                return candidate;
        }
        if (folder.find('/') == std::string::npos)
            return {};
    }
}

}  // namespace

std::string FindPrivateIni(const std::string& program_path) {
    std::string name = ini_file_name(program_path);
    std::string path;
    if (const char* found = LKDearch("$TEXMF/guidara//", name.c_str()))
        path = found;
    else if (path = found_beside_program(program_path, name); path.empty())
        path = name;
    ReportMessage("Private INI file: ", path.c_str());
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
