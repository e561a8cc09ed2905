#include "shell/command_line.h"

#include <cstring>

namespace {
char joined[SHELL_COMMAND_LINE_SIZE];
}

const char* Join_Command_Line(int argc, char** argv) {
    size_t used = 0;
    joined[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const size_t length = std::strlen(arg);
        const bool quoted = std::strchr(arg, ' ') != nullptr;
        const size_t need = (used ? 1 : 0) + length + (quoted ? 2 : 0);
        if (used + need > SHELL_COMMAND_LINE_SIZE - 1) break;
        char* out = joined + used;
        if (used) *out++ = ' ';
        if (quoted) *out++ = '"';
        std::memcpy(out, arg, length);
        out += length;
        if (quoted) *out++ = '"';
        *out = '\0';
        used = static_cast<size_t>(out - joined);
    }
    return joined;
}
