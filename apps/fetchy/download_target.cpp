#include "apps/fetchy/download_target.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

FileTarget::~FileTarget() {
    Discard();
}

bool FileTarget::Open(std::string* error) {
    temporary_path_ = path_ + ".fetchy-XXXXXX";
    fd_ = mkostemp(temporary_path_.data(), O_CLOEXEC);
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
    if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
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
