#include "platform/runtime_dir.h"

#include "platform/error_out.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::platform {
namespace {

std::string candidate_folder() {
    if (const char* dir = std::getenv("PELLIX_RUNTIME_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        return std::string(xdg) + "/pellix";
    // Without a runtime folder from the session, a folder in the user's
    // own cache folder: a fixed name in the shared /tmp could be taken
    // first by another user.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && cache[0] == '/')
        return std::string(cache) + "/pellix/runtime";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/pellix/runtime";
    return {};
}

// The folders above the runtime folder, made private when they are new.
void make_parents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// A folder that others could write into (or that is not ours) would let
// another user plant locks, mappings or sockets that we then trust.
bool folder_is_private(const std::string& path, std::string* error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return fail(error, "Can't examine runtime folder " + path + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail(error, "Runtime folder " + path + " is a symbolic link; refusing to use it");
    if (!S_ISDIR(st.st_mode))
        return fail(error, "Runtime folder " + path + " is not a directory");
    if (st.st_uid != getuid())
        return fail(error, "Runtime folder " + path + " is owned by another user (uid " +
                               std::to_string(st.st_uid) + "); refusing to use it");
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return fail(error, "Runtime folder " + path + " has mode " + mode +
                               " (group or other access); refusing to use it");
    }
    return true;
}

}  // namespace

std::string runtime_dir(std::string* error) {
    std::string path = candidate_folder();
    if (path.empty()) {
        fail(error, "No runtime folder: neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor HOME is set");
        return {};
    }
    make_parents(path);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(error, "Can't create runtime folder " + path + ": " + std::strerror(errno));
        return {};
    }
    if (!folder_is_private(path, error))
        return {};
    return path;
}

std::string runtime_path(const std::string& name, const std::string& suffix, std::string* error) {
    std::string folder = runtime_dir(error);
    if (folder.empty())
        return {};
    std::string file;
    file.reserve(name.size() + suffix.size());
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        file += plain ? c : '_';
    }
    // A name of dots only would address the folder itself or its parent.
    if (file.find_first_not_of('.') == std::string::npos)
        file.insert(0, "_");
    return folder + "/" + file + suffix;
}

}  // namespace pellix::platform
