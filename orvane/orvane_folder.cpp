#include "orvane/orvane_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/owned_temporary.h"

namespace orvane {

namespace {

constexpr const char* MARKER = "orvane-";

// A folder of ours, not a link, left by an engine whose process is gone.
void remove_left_folder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

bool RunFolder::create(std::string* error)
{
    reset();
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    // A program ended by a signal (a session's end, a kill, a crash) runs
    // no destructor: its folder is named for its process, and the next
    // engine to start removes those whose process is gone.
    for (const std::string& name : pellix::platform::stale_temporaries(folder, MARKER))
        remove_left_folder(folder + "/" + name);
    path_ = pellix::platform::create_owned_temporary_folder(folder + "/" + MARKER);
    if (path_.empty()) {
        *error = "can't create a folder in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RunFolder::reset()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    path_.clear();
}

void RunFolder::take_from(RunFolder& other)
{
    reset();
    path_.swap(other.path_);
}

}  // namespace orvane
