// Memory shared by name between the processes of one user: a file
// "<runtime folder>/<name>.map", mode 0600, mapped MAP_SHARED.
//
// The mapping does not initialise anything: the first user sees zero bytes
// (a new file is extended with zeros) and must set the contents up under a
// NamedLock, marking them ready last. Its contents are as trustworthy as any
// file: readers check every offset they take from it.
//
// Nor is the file itself trusted to stay: another program may cut it short
// or remove it while the view is in use. The view is guarded (see
// mapping_guard.h), so a cut file gives zeros rather than a fault, and its
// owner asks intact() and maps the file at the path again (reattach) at the
// address it had.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace pellix::platform {

class SharedMapping {
public:
    // Opens or creates the mapping of `name` with exactly `size` bytes.
    // Processes that may open it at the same time must do so under their
    // shared NamedLock: resizing a foreign-sized file is not atomic.
    // The file is opened with O_NOFOLLOW and refused when it is not a
    // regular file; a regular file not owned by this user, or with
    // group/other permission bits, is moved aside and the file made again
    // (notice() says so). A file of another size is resized (its old contents are then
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
    // What the last open or reattach did that its user should hear of (a
    // file that was not private moved aside); empty when nothing.
    const std::string& notice() const { return notice_; }

    // A read of the view maps the page read only, not the pages around it
    // (the kernel's fault-around, 64 KB): for a large table read here and
    // there, where each lookup would otherwise make 64 KB resident. Kept
    // when the file is mapped again.
    void read_page_by_page();

    // Copies length bytes of the file open at `from`, from from_offset on,
    // into the mapped file at offset, inside the kernel: the view shows
    // them, yet none of its pages is mapped into this process until read.
    // False when the range does not fit or the kernel cannot copy between
    // the two files; part of the range may then have been written.
    bool copy_in(int from, off_t from_offset, std::size_t length, std::size_t offset);

    // True while the view shows the whole file that now has the path: false
    // after the file was cut short (or a fault replaced the view by zeros),
    // removed, or replaced by another file.
    bool intact() const;

    // Maps the file that has the path now (creating or resizing it as open
    // does) over the view, at the same address, so addresses taken from the
    // view stay good. Under the same lock as open. On failure the view keeps
    // zeros of its own, nothing is shared, and *error says why.
    bool reattach(std::string* error = nullptr);

private:
    SharedMapping(void* data, std::size_t size, std::string path, int guard_slot)
        : data_(data), size_(size), path_(std::move(path)), guard_slot_(guard_slot) {}
    void take_file(int fd, dev_t device, ino_t inode, bool fresh);

    void* data_;
    std::size_t size_;
    std::string path_;
    int guard_slot_;
    int fd_ = -1;  // the file mapped, kept to see it shrink
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool fresh_ = false;
    bool page_by_page_ = false;
    std::string notice_;
};

}  // namespace pellix::platform
