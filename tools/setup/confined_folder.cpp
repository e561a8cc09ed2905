#include "tools/setup/confined_folder.h"

#include "lokadis/make_names.h"
#include "platform/failure_cause.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::setup {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A new folder whose name in its parent is flushed to disk, so that the
// files moved into it later do not vanish with it after a power cut.
bool MakeFolder(int parent, const std::string& name) {
    if (mkdirat(parent, name.c_str(), 0777) != 0)
        return false;
    fsync(parent);
    return true;
}

}  // namespace

std::string LastError() { return pellix::platform::failure_cause(errno); }

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.release();
    }
    return *this;
}

std::optional<ConfinedFolder> ConfinedFolder::Open(const std::string& path) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    return ConfinedFolder(path, std::move(fd));
}

std::optional<Place> ConfinedFolder::Locate(const std::string& relative, bool make,
                                            const BeforeMake& before_make) const {
    auto parts = lokadis::relative_path_parts(relative);
    if (!parts) {
        errno = EINVAL;
        return std::nullopt;
    }
    Descriptor folder(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    std::string walked;
    for (std::size_t i = 0; folder && i + 1 < parts->size(); ++i) {
        const std::string& part = (*parts)[i];
        walked += (walked.empty() ? "" : "/") + part;
        Descriptor next(openat(folder.get(), part.c_str(), kFolderFlags));
        if (!next && errno == ENOENT && make && (!before_make || before_make(walked)) &&
            MakeFolder(folder.get(), part))
            next = Descriptor(openat(folder.get(), part.c_str(), kFolderFlags));
        folder = std::move(next);
    }
    if (!folder)
        return std::nullopt;
    return Place{std::move(folder), parts->back()};
}

bool ConfinedFolder::Holds(const std::string& relative) const {
    auto place = Locate(relative, false);
    struct stat st;
    return place && fstatat(place->folder.get(), place->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<ConfinedFolder> ConfinedFolder::Folder(const std::string& relative, bool make) const {
    auto place = Locate(relative, make);
    if (!place)
        return std::nullopt;
    Descriptor fd(openat(place->folder.get(), place->leaf.c_str(), kFolderFlags));
    if (!fd && errno == ENOENT && make && MakeFolder(place->folder.get(), place->leaf))
        fd = Descriptor(openat(place->folder.get(), place->leaf.c_str(), kFolderFlags));
    if (!fd)
        return std::nullopt;
    return ConfinedFolder(path_ + "/" + relative, std::move(fd));
}

Descriptor ConfinedFolder::OpenForReading(const std::string& relative) const {
    auto place = Locate(relative, false);
    if (!place)
        return Descriptor();
    Descriptor fd(openat(place->folder.get(), place->leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd.get(), F_SETFL, 0) != 0)) {
        errno = EINVAL;
        return Descriptor();
    }
    return fd;
}

Descriptor ConfinedFolder::Create(const std::string& relative) const {
    auto place = Locate(relative, true);
    if (!place)
        return Descriptor();
    return Descriptor(openat(place->folder.get(), place->leaf.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

}  // namespace pellix::setup
