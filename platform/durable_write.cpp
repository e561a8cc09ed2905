/*
 * Replaces a file by writing a temporary in the same folder, syncing it, renaming it over the
 * target and syncing the folder, so that the name leads to the old contents or the new, not to
 * half of them. durable_write_file passes its bytes through durable_write_pieces, which opens a
 * DurableFile, lets the callback write and commits. What is not committed is removed by Discard,
 * at the latest from the destructor. Failures return false with the cause in errno, which is
 * therefore saved around the closing calls.
 */
#include "platform/durable_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/owned_temporary.h"

namespace pellix::platform {

bool write_all(int fd, const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t written = ::write(fd, at, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool sync_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool sync_file_system_of(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncfs(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

// Only starts writing the whole file out (a length of 0 means to its end). It neither waits nor
// reports errors, so a sync is still needed.
void start_writeback(int fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

// umask(2) can read the mask only by setting it for the whole process, which would disturb other
// threads; /proc gives it without a change. If it cannot be read, 022 stands and the mode is 0644.
mode_t plain_file_mode() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        std::fclose(status);
    }
    return 0666 & ~mask;
}

mode_t target_file_mode(const std::string& target) {
    struct stat info;
    return stat(target.c_str(), &info) == 0 ? info.st_mode & 07777 : plain_file_mode();
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string written_file(std::string path) {
    // A relative link counts from its own folder: /a/x leading to b gives /a/b. A name that does
    // not exist is returned as it is, so a dangling link gives the file it would create.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        // Some file systems, /proc among them, report a link's size as 0.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = readlink(path.c_str(), target.data(), target.size());
        if (size < 0) return path;
        target.resize(static_cast<std::size_t>(size));
        path = target.starts_with('/') ? target : folder_of(path) + "/" + target;
    }
    errno = ELOOP;
    return "";
}

bool sync_folder_of(const std::string& path) {
    const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder and answer EINVAL, which is taken as success.
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

DurableFile::~DurableFile() { Discard(); }

bool DurableFile::Open(const std::string& target, const std::string& marker, mode_t mode) {
    Discard();
    // With links resolved first, the rename replaces the file a link leads to and the link stays.
    target_ = written_file(target);
    if (target_.empty()) return false;
    struct stat info;
    if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // The temporary keeps the target's extension: some writers tell the
    // kind of file to write by its name.
    const std::size_t slash = target_.rfind('/'), dot = target_.rfind('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    fd_ = create_owned_temporary(folder_of(target_) + "/" + marker, &temporary_,
                                 has_extension ? target_.substr(dot) : "");
    if (fd_ < 0) return false;
    // The mode is set on the open file because one given at creation would be cut by the umask.
    if (fchmod(fd_, mode) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool DurableFile::Write(const void* bytes, std::size_t count) { return write_all(fd_, bytes, count); }

// Truncating alone leaves the offset where it was, and the next write would leave a gap of zeros
// before it.
bool DurableFile::Rewind() { return ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0; }

bool DurableFile::Commit(const RenameStep& rename_step, Sync sync) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = sync == Sync::kByCaller || fsync(fd_) == 0;
    int error = errno;
    if (close(fd_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Cleared at once so that Discard does not close the descriptor a second time.
    fd_ = -1;
    if (ok && !(rename_step ? rename_step(temporary_, target_) : rename(temporary_.c_str(), target_.c_str()) == 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        Discard();
        errno = error;
        return false;
    }
    temporary_.clear();
    // A false from here comes after the rename: the new file is already in place, but may not
    // survive a crash.
    return sync == Sync::kByCaller || sync_folder_of(target_);
}

void DurableFile::Discard() {
    const int error = errno;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    errno = error;
}

bool durable_write_file(const std::string& target, std::string_view bytes, mode_t mode, const std::string& marker) {
    return durable_write_pieces(target, mode, marker,
                                [&](DurableFile& file) { return file.Write(bytes.data(), bytes.size()); });
}

bool durable_write_pieces(const std::string& target, mode_t mode, const std::string& marker,
                          const std::function<bool(DurableFile&)>& write, DurableFile::Sync sync) {
    DurableFile file;
    remove_stale_temporaries(folder_of(written_file(target)), marker);
    if (!file.Open(target, marker, mode)) return false;
    // When the callback fails, Commit is not called and the destructor removes the temporary,
    // leaving the target untouched.
    return write(file) && file.Commit({}, sync);
}

}  // namespace pellix::platform
