#include "platform/shared_mapping.h"

#include "platform/mapping_guard.h"
#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::platform {
namespace {

struct OpenedFile {
    int fd = -1;
    struct stat st {};
    bool fresh = false;
};

bool is_private(const struct stat& st) { return st.st_uid == getuid() && !(st.st_mode & (S_IRWXG | S_IRWXO)); }

// Moves a regular file that is not private to this user away from the
// mapping's name, never over another file; the name it now has.
std::string move_aside(const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = path + ".not-private-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Opens the file of a mapping at `path` with `size` bytes. A regular file
// that others may read or write, or that another user owns, is moved aside
// (*notice says where) and the mapping made again: the store would
// otherwise be refused by every start until someone removed it by hand.
// Anything else that is not this user's private regular file (a link, a
// folder) is refused. fd -1 with *error set on failure.
OpenedFile open_file(const std::string& path, std::size_t size, std::string* error, std::string* notice) {
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return OpenedFile{};
    };
    OpenedFile file;
    for (bool moved = false;; moved = true) {
        file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file.fd < 0)
            return fail("Can't open shared memory " + path + ": " + std::strerror(errno));
        if (fstat(file.fd, &file.st) != 0) {
            close(file.fd);
            return fail("Can't examine shared memory " + path + ": " + std::strerror(errno));
        }
        if (S_ISREG(file.st.st_mode) && is_private(file.st))
            break;
        close(file.fd);
        const std::string aside = S_ISREG(file.st.st_mode) && !moved ? move_aside(path) : std::string();
        if (aside.empty())
            return fail("Shared memory " + path + " is not a private regular file of this user; refusing it");
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.st.st_mode & 07777));
        if (notice)
            *notice = "Shared memory " + path + " was not private to this user (mode " + mode + ", owner " +
                      std::to_string(file.st.st_uid) + "): moved aside to " + aside + " and made again";
    }
    auto fail_closing = [&](const std::string& text) {
        close(file.fd);
        return fail(text);
    };

    // A file of another size belongs to another layout: start it over as
    // zeros rather than map part of a foreign store.
    file.fresh = static_cast<std::size_t>(file.st.st_size) != size;
    if (file.fresh && (ftruncate(file.fd, 0) != 0 || ftruncate(file.fd, static_cast<off_t>(size)) != 0))
        return fail_closing("Can't size shared memory " + path + ": " + std::strerror(errno));
    return file;
}

}  // namespace

std::unique_ptr<SharedMapping> SharedMapping::open(const std::string& name, std::size_t size,
                                                   std::string* error) {
    if (size == 0) {
        if (error)
            *error = "Shared memory " + name + " of size 0 requested";
        return nullptr;
    }
    std::string path = runtime_path(name, ".map", error);
    if (path.empty())
        return nullptr;
    std::string notice;
    OpenedFile file = open_file(path, size, error, &notice);
    if (file.fd < 0)
        return nullptr;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (data == MAP_FAILED) {
        if (error)
            *error = "Can't map shared memory " + path + ": " + std::strerror(errno);
        close(file.fd);
        return nullptr;
    }
    const int slot = guard_mapping(data, size);
    if (slot < 0) {
        if (error)
            *error = "Can't guard shared memory " + path + ": too many mappings";
        munmap(data, size);
        close(file.fd);
        return nullptr;
    }
    std::unique_ptr<SharedMapping> mapping(new SharedMapping(data, size, std::move(path), slot));
    mapping->take_file(file.fd, file.st.st_dev, file.st.st_ino, file.fresh);
    mapping->notice_ = std::move(notice);
    return mapping;
}

SharedMapping::~SharedMapping() {
    unguard_mapping(guard_slot_);
    munmap(data_, size_);
    if (fd_ >= 0)
        close(fd_);
}

void SharedMapping::take_file(int fd, dev_t device, ino_t inode, bool fresh) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    fresh_ = fresh;
}

void SharedMapping::read_page_by_page() {
    page_by_page_ = true;
    madvise(data_, size_, MADV_RANDOM);
}

bool SharedMapping::copy_in(int from, off_t from_offset, std::size_t length, std::size_t offset) {
    if (fd_ < 0 || offset > size_ || length > size_ - offset)
        return false;
    loff_t in = from_offset, out = static_cast<loff_t>(offset);
    while (length > 0) {
        const ssize_t copied = copy_file_range(from, &in, fd_, &out, length, 0);
        if (copied <= 0)
            return false;
        length -= static_cast<std::size_t>(copied);
    }
    return true;
}

bool SharedMapping::intact() const {
    struct stat mapped, named;
    return !mapping_lost(guard_slot_) && fd_ >= 0 && fstat(fd_, &mapped) == 0 &&
           static_cast<std::size_t>(mapped.st_size) >= size_ && lstat(path_.c_str(), &named) == 0 &&
           named.st_dev == device_ && named.st_ino == inode_;
}

bool SharedMapping::reattach(std::string* error) {
    notice_.clear();
    OpenedFile file = open_file(path_, size_, error, &notice_);
    void* data = MAP_FAILED;
    clear_mapping_lost(guard_slot_);
    if (file.fd >= 0) {
        data = mmap(data_, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file.fd, 0);
        if (data != MAP_FAILED && page_by_page_)
            madvise(data_, size_, MADV_RANDOM);
        if (data == MAP_FAILED && error)
            *error = "Can't map shared memory " + path_ + " again: " + std::strerror(errno);
    }
    if (data == MAP_FAILED) {
        // The address must stay usable whatever happened to the range.
        mmap(data_, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (file.fd >= 0)
            close(file.fd);
        take_file(-1, 0, 0, true);
        return false;
    }
    take_file(file.fd, file.st.st_dev, file.st.st_ino, file.fresh);
    return true;
}

}  // namespace pellix::platform
