/*
 * Builds the script's argument line in one static buffer; each call overwrites the line returned
 * before.
 */
#include "shell/command_line.h"

#include <cstring>
#include <string>

#include "platform/command_line.h"

namespace {
char joined[SHELL_COMMAND_LINE_SIZE];
}

const char* Join_Command_Line(int argc, char** argv) {
    size_t used = 0;
    joined[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        const std::string piece = pellix::platform::quote_argument(argv[i]);
        const size_t need = (used ? 1 : 0) + piece.size();
        // The last byte is kept for the terminator: after 1000 bytes, a piece of 22 plus its blank
        // just fits.
        if (used + need > SHELL_COMMAND_LINE_SIZE - 1) break;
        char* out = joined + used;
        if (used) *out++ = ' ';
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
        *out = '\0';
        used = static_cast<size_t>(out - joined);
    }
    return joined;
}
