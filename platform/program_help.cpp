/*
 * Scans the command line for the two standard options and prints the answers from the texts in
 * ProgramHelp, leaving the actual exit to the caller through the returned code.
 */
#include "platform/program_help.h"

#include <cstdio>
#include <cstring>

namespace pellix::platform {

namespace {

void print_usage(std::FILE* out, const ProgramHelp& help) {
    std::fprintf(out, "usage: %s %s\n", help.name, help.synopsis);
}

}  // namespace

std::optional<int> answer_help_or_version(int argc, const char* const* argv, const ProgramHelp& help) {
    // Starts past the program's name; the first match decides, so "--help --version" prints the
    // help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (Pellix) %s\n", help.name, PELLIX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            print_usage(stdout, help);
            std::printf("%s\n", help.purpose);
            // help.options goes in unchanged, so a text that isn't empty must end in a newline, or
            // "  --help" would continue its last line.
            std::printf("\nOptions:\n%s  --help     shows this text and exits\n  --version  shows the version and exits\n",
                        help.options);
            std::printf("\nExit codes:\n%s", help.exit_codes);
            return 0;
        }
    }
    return std::nullopt;
}

int refuse_command_line(const ProgramHelp& help) {
    print_usage(stderr, help);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", help.name);
    return 2;
}

}  // namespace pellix::platform
