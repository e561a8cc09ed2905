#include "ps/safe_mode.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ps/errors.h"

namespace {

bool process_safe = false;
int document_depth = 0;
bool quit_ends_run = false;
bool quit_pending = false;

// The real path of a folder, or empty when it cannot be resolved.
std::string resolved(const std::string& folder) {
    char buffer[PATH_MAX];
    return realpath(folder.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool inside_temporary_folder(const char* path) {
    const char* tmp = getenv("TMPDIR");
    std::string root = resolved(tmp && *tmp ? tmp : "/tmp");
    if (root.empty()) return false;
    std::string text(path);
    size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "." : text.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return false;
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) return false;
    std::string where = resolved(folder);
    if (where.empty()) return false;
    return where == root || where.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

bool PS_SafeMode() { return process_safe || document_depth > 0; }

void PS_SetSafeMode() { process_safe = true; }

int PS_BeginDocument() { return document_depth++; }

void PS_EndDocument(int token) { document_depth = token < 0 ? 0 : token; }

int32_t PS_SafeCheck() { return PS_SafeMode() ? PSE_invalidaccess : 0; }

int32_t PS_SafeWriteCheck(const char* path) {
    if (!PS_SafeMode()) return 0;
    return inside_temporary_folder(path) ? 0 : PSE_invalidaccess;
}

void PS_SetQuitEndsRun(bool ends_run) { quit_ends_run = ends_run; }
bool PS_QuitEndsRun() { return quit_ends_run; }

bool PS_QuitPending() { return quit_pending; }
void PS_SetQuitPending(bool pending) { quit_pending = pending; }
