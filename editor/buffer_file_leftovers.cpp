#include "editor/buffer_file_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "editor/buffer_file_io.h"

const char buf_tempmarker[] = ".pellix-";

namespace {

const char kKeep[] = "keep-";

// A leftover's writer and the rest of its name after "<pid>-"; false for
// names that are none of ours.
bool parse_name(const std::string& name, pid_t* pid, std::string* rest) {
    if (name.compare(0, sizeof buf_tempmarker - 1, buf_tempmarker) != 0) return false;
    const char* digits = name.c_str() + sizeof buf_tempmarker - 1;
    char* end = nullptr;
    long value = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || value <= 0 || value > INT32_MAX) return false;
    *pid = static_cast<pid_t>(value);
    *rest = end + 1;
    return true;
}

// The process is gone for sure: another user's live process answers EPERM
// and counts as alive.
bool writer_gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Calls fn(name, rest) for every leftover in the folder whose writer is gone.
template <class Fn>
void for_stale(const std::string& folder, Fn fn) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::pair<std::string, std::string>> found;
    while (struct dirent* entry = readdir(dir)) {
        pid_t pid;
        std::string rest;
        if (parse_name(entry->d_name, &pid, &rest) && writer_gone(pid)) found.emplace_back(entry->d_name, rest);
    }
    closedir(dir);
    for (const auto& [name, rest] : found) fn(folder + "/" + name, rest);
}

}  // namespace

std::string buf_keepname(const std::string& path, ino_t inode) {
    return buf_foldername(path) + "/" + buf_tempmarker + std::to_string(getpid()) + "-" + kKeep +
           std::to_string(static_cast<unsigned long long>(inode));
}

void buf_removestaletemps(const std::string& path) {
    for_stale(buf_foldername(path), [](const std::string& name, const std::string& rest) {
        if (rest.compare(0, sizeof kKeep - 1, kKeep) != 0) unlink(name.c_str());
    });
}

std::string buf_stalekeepcopy(const std::string& path, ino_t inode) {
    const std::string wanted = kKeep + std::to_string(static_cast<unsigned long long>(inode));
    std::string copy;
    for_stale(buf_foldername(path), [&](const std::string& name, const std::string& rest) {
        if (rest == wanted) copy = name;
    });
    return copy;
}
