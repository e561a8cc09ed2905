#include "platform/shared_mapping.h"

#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::platform {

std::unique_ptr<SharedMapping> SharedMapping::open(const std::string& name, std::size_t size,
                                                   std::string* error) {
    auto fail = [&](const std::string& text) -> std::unique_ptr<SharedMapping> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (size == 0)
        return fail("Shared memory " + name + " of size 0 requested");
    std::string path = runtime_path(name, ".map", error);
    if (path.empty())
        return nullptr;

    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail("Can't open shared memory " + path + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return fail("Can't examine shared memory " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & (S_IRWXG | S_IRWXO))) {
        close(fd);
        return fail("Shared memory " + path +
                    " is not a private regular file of this user; refusing it");
    }

    // A file of another size belongs to another layout: start it over as
    // zeros rather than map part of a foreign store.
    bool fresh = static_cast<std::size_t>(st.st_size) != size;
    if (fresh && (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        int err = errno;
        close(fd);
        return fail("Can't size shared memory " + path + ": " + std::strerror(err));
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int err = errno;
    close(fd);  // the mapping keeps the file alive
    if (data == MAP_FAILED)
        return fail("Can't map shared memory " + path + ": " + std::strerror(err));
    return std::unique_ptr<SharedMapping>(new SharedMapping(data, size, fresh, path));
}

SharedMapping::~SharedMapping() { munmap(data_, size_); }

}  // namespace pellix::platform
