/*
 * Joins message parts and hands them to LKDMessage under a prefix that is shared by the whole
 * program.
 */
#include "shell/shell_post.h"

#include <cstdio>
#include <string>

#include "lokadis/lokadis.h"

namespace {

// Built on first use, so posting works even during static initialization.
std::string& prefix() {
    static std::string text = "Scrivla: ";
    return text;
}

}  // namespace

void Shell_SetProgramName(const char* name) { prefix() = std::string(name ? name : "") + ": "; }

const char* Shell_MessagePrefix() { return prefix().c_str(); }

void Shell_Post(const char* text, const char* suffix, int kind) {
    // Longer messages are cut to 511 characters.
    char line[512];
    std::snprintf(line, sizeof line, "%s%s", text ? text : "", suffix ? suffix : "");
    LKDMessage(Shell_MessagePrefix(), line, kind);
}
