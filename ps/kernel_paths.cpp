/*
 * Reports the current folder and creates folder chains: PS_mkdirs cleans the path, and make tries
 * it directly, then climbs to the parent and creates downwards on return.
 */
#include "ps/kernel_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ps/file_gate.h"

size_t PS_getcwd(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    if (!getcwd(buffer, size)) {
        buffer[0] = '\0';
        return 0;
    }
    return std::strlen(buffer);
}

namespace {

bool is_folder(const std::string& path) {
    struct stat st;
    return PS_GatedStat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int make(const std::string& path, int depth) {
    // An empty path gives 1, a failure; a folder that is already there gives 0.
    if (path.empty() || is_folder(path)) return path.empty();
    // EEXIST with a folder in place is success: another process may have made it since the check
    // above.
    if (PS_GatedMkdir(path, 0777) == 0 || (errno == EEXIST && is_folder(path))) return 0;
    size_t slash = path.find_last_of('/');
    // A path without a parent to make, or one nested beyond reason, fails.
    if (slash == std::string::npos || slash == 0 || depth > 256) return 1;
    if (make(path.substr(0, slash), depth + 1) != 0) return 1;
    return PS_GatedMkdir(path, 0777) == 0 || (errno == EEXIST && is_folder(path)) ? 0 : 1;
}

}  // namespace

int PS_mkdirs(const char* path) {
    if (!path) return 1;
    std::string normal(path);
    for (char& c : normal)
        if (c == '\\') c = '/';
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return make(normal, 0);
}
