/*
 * Builds the one line that carries a start's folder and arguments. Join_Command_Line reads the
 * working folder, JoinCommandLineIn writes it in quotes and appends the arguments that fit, and
 * the result is logged and returned. Each call overwrites the line of the one before, so a caller
 * that needs it longer must copy it.
 */
#include "apps/marlet/marlet_command_line.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "lokadis/lokadis.h"
#include "shell/command_line.h"

namespace marlet {

namespace {
char line[COMMAND_LINE_SIZE];
}

const char* JoinCommandLineIn(const char* folder, int argc, char** argv) {
    constexpr size_t room = COMMAND_LINE_SIZE - 1;
    // The folder takes what is left after the three fixed characters.
    const size_t folder_room = room - 4;
    size_t folder_length = std::strlen(folder);
    if (folder_length > folder_room) folder_length = folder_room;
    size_t used = 0;
    line[used++] = '"';
    line[used++] = '-';
    line[used++] = 'd';
    std::memcpy(line + used, folder, folder_length);
    used += folder_length;
    line[used++] = '"';
    // With the longest folder, 1019 characters, used is 3 + 1019 + 1 = 1023 here, so the NUL takes
    // the last byte.
    line[used] = '\0';

    // The most leading arguments whose joined text still fits after a blank.
    for (int count = argc; count > 1; --count) {
        // The leading :: picks the shell's function; without it the name would find this
        // namespace's own, which calls back into this one.
        const char* arguments = ::Join_Command_Line(count, argv);
        const size_t length = std::strlen(arguments);
        if (length == 0) break;
        if (used + 1 + length > room) continue;
        line[used++] = ' ';
        std::memcpy(line + used, arguments, length + 1);
        break;
    }
    return line;
}

const char* Join_Command_Line(int argc, char** argv) {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) folder[0] = '\0';
    const char* joined = JoinCommandLineIn(folder, argc, argv);
    LKDMessage("INFO: Command_Line - ", joined, LKD_KIND_RUN);
    return joined;
}

}  // namespace marlet
