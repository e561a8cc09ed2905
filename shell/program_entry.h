// The entry of a program built on the shell: --help and --version answered
// before anything else, then the window toolkit run with the program's
// application object (wxIMPLEMENT_APP_NO_MAIN in the program's own file).
#pragma once

#include "platform/program_help.h"

// The program's exit code.
int Shell_RunProgram(int argc, char** argv, const pellix::platform::ProgramHelp& help);
