// Deleting and renaming files (never for document content), and the
// program's own path.
#include <unistd.h>

#include <string>

#include "ps/file_retry.h"
#include "ps/safe_mode.h"
#include "shell/gui/gui_ops.h"

namespace {

// Scripts written with '\' in paths still name the same file.
std::string normalized_path(const PSObject& text) {
    std::string path(text.value.string, text.length);
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

// path deletefile -
int32_t op_deletefile(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING})) return c.fail(error);
    if (const int32_t error = PS_SafeCheck()) return c.fail(error);
    if (!DeleteFileRetry(normalized_path(c.at(0)).c_str())) return c.fail(PSE_undefinedfilename);
    c.pop(1);
    return 0;
}

// old new renamefile -
int32_t op_renamefile(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_STRING})) return c.fail(error);
    if (const int32_t error = PS_SafeCheck()) return c.fail(error);
    if (!RenameFileRetry(normalized_path(c.at(1)).c_str(), normalized_path(c.at(0)).c_str()))
        return c.fail(PSE_undefinedfilename);
    c.pop(2);
    return 0;
}

const char* program_path() {
    static char path[4096];
    if (!path[0]) {
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
    }
    return path;
}

// - progname path
int32_t op_progname(const GuiCall&) {
    PS_push_string(program_path(), 0);
    return 0;
}

const GuiOp file_ops[] = {
    {41, op_deletefile},
    {42, op_renamefile},
    {43, op_progname},
};

}  // namespace

GuiOpGroup Gui_FileOps() { return {file_ops, static_cast<int>(std::size(file_ops))}; }
