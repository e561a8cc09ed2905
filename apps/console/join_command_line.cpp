#include "apps/console/join_command_line.h"

#include "lokadis/lokadis.h"

#include <cstring>

std::string Join_Command_Line(int argc, const char* const* argv) {
    int first = 1;
    while (first < argc && argv[first][0] == '-')
        ++first;
    std::string line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty())
            line += ' ';
        // The arguments are already bytes in the local encoding.
        const bool quote = std::strchr(argv[i], ' ') != nullptr;
        if (quote)
            line += '"';
        line += argv[i];
        if (quote)
            line += '"';
    }
    LKDMessage(nullptr, ("INFO: Command_Line - " + line).c_str(), LKD_KIND_RUN);
    return line;
}
