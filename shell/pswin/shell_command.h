// The "shell" operator's start of a program from a command line.
#pragma once

#include <cstdint>
#include <string>

// Flags of "shell": bits 0-3 a show command (the desktop places new
// windows itself, so it is not used), 0x10 wait for the program's end,
// 0x20 the WinExec start, which here starts the program the same way.
constexpr int SHELL_SHOW_MASK = 0x0F;
constexpr int SHELL_WAIT = 0x10;
constexpr int SHELL_WINEXEC = 0x20;

// Splits command by the Windows command-line rules and starts the program
// (searched on PATH, never through a shell). With SHELL_WAIT it returns
// when the program has ended; meanwhile the GUI's event pump keeps the
// windows painting. Returns the process id, or the start's error number
// negated.
int32_t Shell_Command(const std::string& command, int flags);
