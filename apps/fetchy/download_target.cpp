#include "apps/fetchy/download_target.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_temporary.h"

namespace fetchy {
namespace {

std::string SystemText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The mode a plainly created file would get: 0666 less the umask. The
// umask is read from /proc, because setting it to read it back would
// change it for the other thread for a moment.
mode_t PlainFileMode() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0)
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        std::fclose(status);
    }
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to path reaches: path itself, or the end of its chain
// of symbolic links (a link to a missing file names the file to create),
// so that a download through a link replaces the linked file and the link
// stays. Empty when the chain does not end.
std::string WrittenFile(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = readlink(path.c_str(), target.data(), target.size());
        if (size < 0)
            return path;
        target.resize(static_cast<std::size_t>(size));
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return "";
}

constexpr const char* kTemporaryMarker = ".fetchy-";

}  // namespace

FileTarget::~FileTarget() {
    Discard();
}

bool FileTarget::Open(std::string* error) {
    written_path_ = WrittenFile(path_);
    if (written_path_.empty()) {
        *error = SystemText(path_);
        return false;
    }
    // What downloads killed in this folder left behind goes first.
    pellix::platform::remove_stale_temporaries(FolderOf(written_path_), kTemporaryMarker);
    fd_ = pellix::platform::create_owned_temporary(written_path_ + kTemporaryMarker, &temporary_path_);
    if (fd_ < 0) {
        temporary_path_.clear();
        *error = SystemText(path_);
        return false;
    }
    fchmod(fd_, PlainFileMode());
    return true;
}

bool FileTarget::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileTarget::Rewind() {
    return ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0;
}

bool FileTarget::Commit(std::string* error) {
    // A file that is not on the disk in full must not replace the target.
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        fd_ = -1;
        *error = SystemText(path_);
        return false;
    }
    fd_ = -1;
    if (std::rename(temporary_path_.c_str(), written_path_.c_str()) != 0) {
        *error = SystemText(path_);
        return false;
    }
    temporary_path_.clear();
    return true;
}

void FileTarget::Discard() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_path_.empty())
        unlink(temporary_path_.c_str());
    temporary_path_.clear();
}

bool ReplyBuffer::Write(const char* data, std::size_t size) {
    const std::size_t room = capacity_ - text_.size();
    text_.append(data, size < room ? size : room);
    return true;
}

}  // namespace fetchy
