// Starting the installation's setup program, which lies beside Fetchy.
// It is the installed program, never anything downloaded: the update
// check only reads the server's reply as text.
#pragma once

#include <string>

#include "apps/fetchy/fetchy_ui.h"

namespace fetchy {

inline constexpr const char* kSetupProgramName = "Setup.exe";

// `program_path` with its file name replaced by the setup program, quoted,
// followed by " -update"; empty when the path holds no folder separator.
std::string SetupUpdateCommand(const std::string& program_path);

// Starts the program of `command_line` (a leading quoted path, or the text
// up to the first blank; the rest are its arguments, split by the Windows
// rules) with an argument vector, never through a shell. Without `wait`
// the program is started in a session of its own, so it outlives Fetchy.
// Returns its process id, or 0 after a box when it cannot be started.
long LaunchSetup(const std::string& command_line, bool wait, FetchyUi& ui);

// After the user said yes: builds the command from `program_path` and
// starts it without waiting ("Can't locate SETUP.EXE program." when the
// path holds no folder).
void StartSetupForUpdate(const std::string& program_path, FetchyUi& ui);

}  // namespace fetchy
