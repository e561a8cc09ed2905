/*
 * Gives loading and saving their file primitives: identities that tell versions apart, complete
 * reads and writes, path names, and copies that appear whole. Failures of the descriptor calls are
 * reported through errno, which is why it is restored around cleanup. buf_copyfile shows the parts
 * together: it opens with buf_openregular, takes the identity from that descriptor, writes with
 * buf_writeall and commits at the end. The write hook is the one piece of shared state.
 */
#include "editor/buffer_file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/buf_alloc.h"
#include "editor/buffer_file_leftovers.h"
#include "platform/durable_write.h"

namespace {

BufWriteHook write_hook = nullptr;

// Symbolic links followed before a chain counts as a loop (as SYMLOOP_MAX).
constexpr int kMaxLinks = 40;

void fill_identity(const struct stat& st, FileIdentity* out) {
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->size = st.st_size;
    out->mtime_sec = st.st_mtim.tv_sec;
    out->mtime_nsec = st.st_mtim.tv_nsec;
    out->mode = st.st_mode;
    out->owner = st.st_uid;
    out->group = st.st_gid;
    out->links = st.st_nlink;
}

// Folds "." and ".." and doubled slashes of an absolute path.
std::string fold_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    // An empty part, from a doubled or trailing slash, is dropped, and ".." at the root stays
    // there: "/a/./b/../c" gives "/a/c" and "/../a" gives "/a".
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

bool ask_retry(const char* action, const std::string& path, int error) {
    std::string text = std::string(action) + " " + path + ": " + std::strerror(error);
    // Only 1 is a yes; a no (0) and a cancel (-1) both end the retries.
    return buf_messagebox(text.c_str(), "Do you want retry ?", 1, 1) == 1;
}

}  // namespace

bool buf_fileidentity(const char* path, FileIdentity* out) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    fill_identity(st, out);
    return true;
}

bool buf_fileidentity(int fd, FileIdentity* out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    fill_identity(st, out);
    return true;
}

// Mode, owner, group and link count are left out, since they can change while the text stays the
// same. The inode catches a file replaced by a rename even when size and time agree.
bool buf_sameversion(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec;
}

bool buf_isregular(const FileIdentity& identity) { return S_ISREG(identity.mode); }

bool buf_pathexists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

BufWriteHook buf_SetFileWriteHook(BufWriteHook hook) {
    BufWriteHook old = write_hook;
    write_hook = hook;
    return old;
}

bool buf_writeall(int fd, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write_hook ? write_hook(fd, p, count) : write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A zero return sets no errno and would make the loop spin forever, so it is reported as a
        // full disk. A short write goes on instead: 4 of 10 bytes taken leaves 6 from p + 4.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool buf_readall(int fd, std::string* out) {
    char block[1 << 16];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out->append(block, static_cast<size_t>(n));
    }
}

int buf_openregular(const char* path) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The type is checked on the open descriptor, not the path, so another file cannot take the
    // name between the check and the reads.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        // close can change errno, so the reason is stored after it.
        close(fd);
        errno = error;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string buf_linktarget(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // A link's size is the length of its target, but some file systems, such as /proc, report
        // 0; PATH_MAX is used then. readlink adds no terminating zero, hence the explicit length n
        // below.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) return current;
        std::string next(target.data(), static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "../b/f" in /a/link becomes
        // "/a/../b/f", folded to "/b/f". The fold gives an absolute name, so path must be
        // absolute.
        if (next.empty() || next[0] != '/') next = buf_foldername(current) + "/" + next;
        current = fold_path(next);
    }
    // Reached after kMaxLinks links have been followed, so a chain of 40 is refused just as a loop
    // is.
    return "";
}

std::string buf_canonicalname(const char* name) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    path = fold_path(path);
    if (path == "/") return path;
    std::string folder = buf_foldername(path);
    char resolved[PATH_MAX];
    // realpath fails for a folder that does not exist; the folded name is kept then.
    if (realpath(folder.c_str(), resolved)) folder = resolved;
    return (folder == "/" ? "" : folder) + "/" + buf_basename(path);
}

std::string buf_foldername(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string buf_basename(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NAME_MAX leaves out the terminating zero while PATH_MAX counts it, hence <= and <. With NAME_MAX
// at 255, a base of 250 characters cannot take the 9 of "-AutoSave".
bool buf_nameholds(const std::string& path, size_t suffix_length) {
    return buf_basename(path).size() + suffix_length <= NAME_MAX &&
           path.size() + suffix_length < PATH_MAX;
}

bool buf_copyfile(const std::string& from, const std::string& to) {
    int in = buf_openregular(from.c_str());
    if (in < 0) return false;
    FileIdentity source;
    pellix::platform::DurableFile out;
    bool ok = buf_fileidentity(in, &source) && out.Open(to, buf_tempmarker, source.mode & 07777);
    char block[1 << 16];
    while (ok) {
        ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = buf_writeall(out.fd(), block, static_cast<size_t>(n));
    }
    if (ok) {
        // Set after the last write, which would move the modification time again, and before
        // Commit gives the copy its final name.
        struct timespec times[2] = {{0, UTIME_OMIT}, {source.mtime_sec, source.mtime_nsec}};
        futimens(out.fd(), times);
        ok = out.Commit();
    }
    int error = errno;
    close(in);
    errno = error;
    return ok;
}

int buf_renameretry(const std::string& from, const std::string& to) {
    while (rename(from.c_str(), to.c_str()) != 0) {
        // A missing source cannot be cured by retrying, so the user is not asked.
        if (errno == ENOENT) return 0;
        if (!ask_retry("Can't rename", from, errno)) return 0;
    }
    return 1;
}
