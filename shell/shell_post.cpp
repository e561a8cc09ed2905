#include "shell/shell_post.h"

#include <cstdio>

#include "lokadis/lokadis.h"

void Shell_Post(const char* text, const char* suffix, int kind) {
    char line[512];
    std::snprintf(line, sizeof line, "%s%s", text ? text : "", suffix ? suffix : "");
    LKDMessage("Scrivla: ", line, kind);
}
