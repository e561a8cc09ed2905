// The command line that Marlet hands to its prolog, its own at start-up
// and the one a second start forwards: a quoted "-d" with the folder the
// process was started in, then the arguments as the shell joins them.
// The folder lets the running instance find files named relative to the
// second start's folder.
#pragma once

namespace marlet {

constexpr int COMMAND_LINE_SIZE = 1024;

// "\"-d<folder>\"" followed by " " and the shell's joined arguments. The
// whole line stays within COMMAND_LINE_SIZE bytes (NUL included): the
// folder is cut to the room there is, and arguments that no longer fit
// whole are left out with all after them. The line lives in one static
// buffer, reused by every call.
const char* JoinCommandLineIn(const char* folder, int argc, char** argv);

// The same for the current working folder; the line is logged as
// "INFO: Command_Line - ".
const char* Join_Command_Line(int argc, char** argv);

}  // namespace marlet
