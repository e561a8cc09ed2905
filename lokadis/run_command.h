// Running one command line of the library (a make command, the make tool)
// as a program with an argument vector: never through a shell, stdin from
// /dev/null, stdout and stderr collected, killed with its whole process
// group when it runs past its time.
#pragma once

#include <chrono>
#include <string>

namespace lokadis {

struct CommandRun {
    bool started = false;
    bool timed_out = false;
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Splits line by the Windows rules (a quoted first word may hold blanks),
// posts "Running: ", "CmdLine+: " and "CmdLine*: " lines, and runs it.
// A first word whose closing quote is missing posts "ERROR malformed
// command: " and runs nothing.
CommandRun RunCommand(const std::string& line, std::chrono::milliseconds timeout);

// The line for argv: the program in double quotes, the rest joined by
// blanks. The caller passes only words without blanks or quotes after the
// program.
std::string command_line_of(const std::string& program, const std::string& arguments);

}  // namespace lokadis
