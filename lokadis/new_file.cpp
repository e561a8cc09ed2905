// A file made after the databases were loaded (a font made on demand) is
// added to the database of its tree and to that tree's ls-R file, and the
// cached answers for its name are forgotten.
#include "lokadis/attachment.h"
#include "lokadis/database_stamps.h"
#include "lokadis/file_search.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/search/dir_match.h"
#include "lokadis/store_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <strings.h>

namespace lokadis {
namespace {

bool has_control_character(const std::string& text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127)
            return true;
    return false;
}

// Appends text to the file at path and syncs it. A write that fails
// (the disk full) is cut off again, so that the database never ends in
// half a line; false with errno set.
bool append_whole(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    struct stat before;
    if (fd < 0 || fstat(fd, &before) != 0) {
        const int cause = errno;
        if (fd >= 0)
            close(fd);
        errno = cause;
        return false;
    }
    std::size_t written = 0;
    errno = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool whole = written == text.size() && fsync(fd) == 0;
    const int cause = whole ? 0 : errno ? errno : ENOSPC;
    if (!whole && ftruncate(fd, before.st_size) == 0)
        fsync(fd);
    const bool closed = close(fd) == 0;
    errno = whole ? errno : cause;
    return whole && closed;
}

void append_to_database(Store& store, const std::string& directory, const std::string& name) {
    std::string root;
    walk_chain(store, store.word(kDatabaseRoots), [&](NodeView& n) {
        if (n.name[0] == ':' || !pellix::lokadis::PathPrefix(n.name, directory))
            return true;
        root = n.name;
        return false;
    });
    LKDOffset files = store.word(kFileNameHash);
    if (root.empty() || !files)
        return;
    // A file made again (a package installed anew) is listed already.
    bool listed = false;
    hash_each(store, files, name.c_str(), true, [&](NodeView& n) {
        const char* folder = store.string(n.words[1]);
        listed = folder && directory == folder;
        return !listed;
    });
    if (listed)
        return;
    std::string database = root + "ls-R";
    LKDLog("LKDNewFile: Updating ", database.c_str());
    std::string relative = directory.substr(root.size());
    if (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    // The store lists the file only once the database does: one that
    // failed to go in is tried again when the file is made again.
    if (!append_whole(database, "\n./" + relative + ":\n" + name + "\n")) {
        LKDLog("ERROR: Can't update ls-R file: ", (database + ": " + std::strerror(errno)).c_str());
        return;
    }
    if (LKDOffset copy = store.strdup(directory.c_str()))
        HashInsert(store, files, name.c_str(), copy);
    // The store holds what was appended: no reload for it.
    stamp_database(store, database);
}

// Resets the cached answers for name, and for name without its extension
// in types whose extension list holds that extension.
int forget_cached(Store& store, const std::string& name) {
    std::size_t dot = name.find('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string stem = dot == std::string::npos ? "" : name.substr(0, dot);
    int count = 0;
    each_file_type(store, [&](const char*, uint32_t* record) {
        bool shortcut = false;
        if (!extension.empty() && record[kTypeExtensions]) {
            std::string list = store.string(record[kTypeExtensions]) ? store.string(record[kTypeExtensions]) : "";
            for (std::size_t at = list.find('.'); at != std::string::npos;) {
                std::size_t next = list.find('.', at + 1);
                if (strcasecmp(list.substr(at, next - at).c_str(), extension.c_str()) == 0)
                    shortcut = true;
                at = next;
            }
        }
        for (const std::string& asked : {name, shortcut ? stem : std::string()}) {
            uint32_t* entry = asked.empty() ? nullptr : cached_answer(store, record[kTypeCache], asked.c_str());
            if (!entry || *entry == 0)
                continue;
            if (asked == stem)
                LKDLog("LKDNewFile: Clearing shortcut: ", stem.c_str());
            *entry = 0;
            ++count;
        }
    });
    return count;
}

}  // namespace
}  // namespace lokadis

using namespace lokadis;

extern "C" LKD_API int LKDNewFile(const char* path) {
    if (!path)
        return 0;
    std::string file = path;
    for (char& c : file)
        if (c == '\\')
            c = '/';
    std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return 0;
    // A line break in the path would write lines of its own into ls-R.
    if (has_control_character(file)) {
        LKDLog("ERROR: LKDNewFile: control character in the path refused", nullptr);
        return 0;
    }
    LockedStore store;
    if (!store)
        return 0;
    LKDLog("LKDNewFile: ", file.c_str());
    std::string directory = file.substr(0, slash + 1), name = file.substr(slash + 1);
    append_to_database(*store, directory, name);
    LKDLog("LKDNewFile: Clearing Requests for: ", name.c_str());
    return forget_cached(*store, name);
}
