/*
 * Builds the console's command from its arguments and logs it, even when empty. The scan starts at
 * 1 to pass over the program name: "console -x make -k" gives "make -k".
 */
#include "apps/console/join_command_line.h"

#include "lokadis/lokadis.h"
#include "platform/command_line.h"

std::string Join_Command_Line(int argc, const char* const* argv) {
    int first = 1;
    while (first < argc && argv[first][0] == '-')
        ++first;
    std::string line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty())
            line += ' ';
        // The arguments are already bytes in the local encoding.
        line += pellix::platform::quote_argument(argv[i]);
    }
    LKDMessage(nullptr, ("INFO: Command_Line - " + line).c_str(), LKD_KIND_RUN);
    return line;
}
