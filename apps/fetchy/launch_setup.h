// Starting the installation's setup program, found as every program of
// the suite finds another (beside it, else the installation's "Program"
// file). It is the installed program, never anything downloaded: the
// update check only reads the server's reply as text.
#pragma once

#include <string>

#include "apps/fetchy/fetchy_ui.h"

namespace fetchy {

// The name the setup program is found by.
inline constexpr const char* kSetupProgramName = "setup";

// The setup program's path quoted, followed by " -update" (the mode in
// which it refreshes every installed package the index has newer); empty
// when the path holds no folder separator (the program was not found).
std::string SetupUpdateCommand(const std::string& setup_path);

// Starts the program of `command_line` (a leading quoted path, or the text
// up to the first blank; the rest are its arguments, split by the Windows
// rules) with an argument vector, never through a shell. Without `wait`
// the program is started in a session of its own, so it outlives Fetchy.
// Returns its process id, or 0 after a box when it cannot be started.
long LaunchSetup(const std::string& command_line, bool wait, FetchyUi& ui);

// After the user said yes: builds the command from `setup_path` and
// starts it without waiting ("Can't locate SETUP.EXE program." when the
// path holds no folder).
void StartSetupForUpdate(const std::string& setup_path, FetchyUi& ui);

}  // namespace fetchy
