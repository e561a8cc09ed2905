// Memory shared by name between the processes of one user: a file
// "<runtime folder>/<name>.map", mode 0600, mapped MAP_SHARED.
//
// The mapping does not initialise anything: the first user sees zero bytes
// (a new file is extended with zeros) and must set the contents up under a
// NamedLock, marking them ready last. Its contents are as trustworthy as any
// file: readers check every offset they take from it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pellix::platform {

class SharedMapping {
public:
    // Opens or creates the mapping of `name` with exactly `size` bytes.
    // Processes that may open it at the same time must do so under their
    // shared NamedLock: resizing a foreign-sized file is not atomic.
    // The file is opened with O_NOFOLLOW and refused when it is not a
    // regular file, not owned by this user, or has group/other permission
    // bits. A file of another size is resized (its old contents are then
    // zero-filled beyond the old end, or cut). Returns nullptr with *error
    // set on failure.
    static std::unique_ptr<SharedMapping> open(const std::string& name, std::size_t size,
                                               std::string* error = nullptr);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // True when this call created the file or found it with another size:
    // its contents are zeros, not another process's store.
    bool fresh() const { return fresh_; }
    const std::string& path() const { return path_; }

private:
    SharedMapping(void* data, std::size_t size, bool fresh, std::string path)
        : data_(data), size_(size), fresh_(fresh), path_(std::move(path)) {}
    void* data_;
    std::size_t size_;
    bool fresh_;
    std::string path_;
};

}  // namespace pellix::platform
