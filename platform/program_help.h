// The answers every program and tool of the suite gives to --help and
// --version, before it opens a window or touches the shared store, so that
// they work without a display and never start a second instance.
#pragma once

#include <optional>

namespace pellix::platform {

struct ProgramHelp {
    const char* name;        // "psrun"
    const char* synopsis;    // "[--safe] [-I DIR]... FILE..."
    const char* purpose;     // one sentence
    const char* options;     // one option a line, "  --safe  runs ..."; may be empty
    const char* exit_codes;  // one code a line, "  0  ..."
};

// When an argument before "--" is --help or --version: prints the usage
// (with options and exit codes) or the version to stdout and gives the exit
// code 0. Otherwise nothing is printed and the program goes on.
std::optional<int> answer_help_or_version(int argc, const char* const* argv, const ProgramHelp& help);

// The usage line alone, on stderr, for a command line the program refuses;
// gives the exit code 2.
int refuse_command_line(const ProgramHelp& help);

}  // namespace pellix::platform
