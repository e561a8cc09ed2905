// A folder that names from an index, a mirror or a checksum list are
// resolved under. Every name is split by lokadis::relative_path_parts (the
// check that make names pass too), and each part is opened relative to
// the folder before it without following a symbolic link, so neither a
// name nor a link inside the folder reaches anything outside it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pellix::setup {

// An open descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The system's text for errno.
std::string LastError();

// Where a name lies: the open folder that holds it and its last part.
struct Place {
    Descriptor folder;
    std::string leaf;
};

class ConfinedFolder {
public:
    // The folder at path (a link there is followed: the path is the
    // user's own setting); nullopt with errno set when it can't be opened.
    static std::optional<ConfinedFolder> Open(const std::string& path);

    const std::string& path() const { return path_; }
    int fd() const { return fd_.get(); }

    // Called with a folder's relative name before it is made; false stops
    // the making.
    using BeforeMake = std::function<bool(const std::string& folder)>;

    // The place of relative. With make, missing folders on the way are
    // made, each announced to before_make first. nullopt with errno set:
    // an unsafe name (EINVAL), a link or a non-folder on the way, or a
    // folder that can't be made.
    std::optional<Place> Locate(const std::string& relative, bool make, const BeforeMake& before_make = {}) const;

    // Whether relative names an entry (a link counts; it is not followed).
    bool Holds(const std::string& relative) const;

    // The sub-folder at relative, made when missing with make.
    std::optional<ConfinedFolder> Folder(const std::string& relative, bool make) const;

    // A regular file to read; -1 with errno set when it is missing, a link
    // or something else than a regular file (a FIFO would never end).
    Descriptor OpenForReading(const std::string& relative) const;

    // A new file to write (and read back), its folders made; -1 with
    // errno set.
    Descriptor Create(const std::string& relative) const;

private:
    ConfinedFolder(std::string path, Descriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::string path_;
    Descriptor fd_;
};

}  // namespace pellix::setup
