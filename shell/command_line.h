// The program's arguments as one line for the script.
#pragma once

constexpr int SHELL_COMMAND_LINE_SIZE = 1024;

// Joins argv[1..argc-1] with one blank between them; an argument holding a
// blank is put between double quotes. The line lives in one process-wide
// buffer of 1,024 bytes: an argument that no longer fits whole is left out
// together with all after it, so the script never sees half a file name.
const char* Join_Command_Line(int argc, char** argv);
