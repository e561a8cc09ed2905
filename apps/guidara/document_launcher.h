// The services a document is handed to once it is found: a table of
// procedures, so that the program uses the desktop's own and the tests a
// recording one.
#pragma once

#include <string>

namespace guidara {

struct DocumentLauncher {
    // Runs a command line (split into words, never given to a shell).
    // Above 31 when it was started, else an error code.
    int (*run)(const std::string& command);
    // Opens a file with the program the desktop associates with it. Above
    // 32 on success.
    int (*shell_open)(const std::string& file, const std::string& parameters);
    // Shows a help document, at the keyword when one is given.
    void (*help)(const std::string& file, const std::string& keyword);
    // The program the desktop associates with the file; empty when none.
    std::string (*find_executable)(const std::string& file);
    // Opens a web address in the desktop's browser. Above 32 on success.
    int (*open_url)(const std::string& url);
};

// The desktop's services: commands started detached, xdg-open for the
// shell and help, xdg-mime and the desktop entries for the association.
DocumentLauncher DesktopLauncher();

}  // namespace guidara
