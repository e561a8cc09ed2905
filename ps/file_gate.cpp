/*
 * Puts an access check in front of file system calls. The PS_Gated calls ask PS_FileGate, mostly
 * through refused; it passes everything outside the safe mode and otherwise hands over to
 * PS_DocumentFileGate. The PS_Document calls ask that one directly, so their check holds in either
 * mode. The cache use is decided here, from the folders added so far.
 */
#include "ps/file_gate.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "ps/errors.h"
#include "ps/safe_mode.h"

namespace {

// Resolved absolute paths, never an empty string, so a path that real_folder cannot resolve
// matches no entry.
std::set<std::string> cache_folders;

std::string real_folder(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// One of the program's cache folders, or a file directly inside one that
// is not a link.
bool in_cache_folder(const std::string& path) {
    if (cache_folders.count(real_folder(path))) return true;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string last = path.substr(slash + 1);
    // Without this, "folder/.." would pass on the strength of its parent although it means the
    // folder above.
    if (last.empty() || last == "." || last == "..") return false;
    struct stat info;
    // A name that does not exist yet passes, so that a new cache file can be created. lstat looks
    // at a link itself, where stat would follow it.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    return cache_folders.count(real_folder(path.substr(0, slash))) != 0;
}

// errno EACCES and the failure value when refused.
bool refused(const std::string& path, PSFileUse use) {
    if (PS_FileGate(path, use) == 0) return false;
    errno = EACCES;
    return true;
}

}  // namespace

int32_t PS_FileGate(const std::string& path, PSFileUse use) {
    return PS_SafeMode() ? PS_DocumentFileGate(path, use) : 0;
}

int32_t PS_DocumentFileGate(const std::string& path, PSFileUse use) {
    switch (use) {
    case PSFileUse::read:
    case PSFileUse::list:
    case PSFileUse::probe:
        return PS_DocumentReadCheck(path.c_str());
    case PSFileUse::write:
    case PSFileUse::remove:
        return PS_DocumentWriteCheck(path.c_str());
    case PSFileUse::cache:
        return in_cache_folder(path) ? 0 : PSE_invalidfileaccess;
    }
    return PSE_invalidfileaccess;
}

int PS_DocumentStat(const std::string& path, struct stat* info) {
    if (PS_DocumentFileGate(path, PSFileUse::probe)) {
        errno = EACCES;
        return -1;
    }
    return stat(path.c_str(), info);
}

bool PS_DocumentFileReadable(const std::string& path) {
    struct stat info;
    return PS_DocumentStat(path, &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// The size the file has now is room taken at once, so the text is not
// copied from buffer to buffer as it grows (each copy touching new pages);
// only up to a bound, as the file may still change while it is read.
constexpr off_t kReservedAtMost = off_t(16) << 20;

// Takes over file and closes it. A null file, from a failed or refused open, leaves bytes as they
// were; after a read error bytes holds what came before it.
bool read_all(FILE* file, std::string* bytes) {
    if (!file) return false;
    bytes->clear();
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes->reserve(static_cast<size_t>(std::min(info.st_size, kReservedAtMost)));
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes->append(buffer, n);
    // fread gives 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

bool PS_GatedReadFile(const std::string& path, std::string* bytes, PSFileUse use) {
    return read_all(PS_GatedFopen(path, "rb", use), bytes);
}

bool PS_DocumentReadFile(const std::string& path, std::string* bytes) {
    // PS_GatedFopen would pass any path outside the safe mode, so the check and the open are done
    // here.
    if (PS_DocumentFileGate(path, PSFileUse::read)) return false;
    return read_all(std::fopen(path.c_str(), "rbe"), bytes);
}

void PS_FileGateAddCacheFolder(const std::string& folder) {
    const std::string real = real_folder(folder);
    // The folder must exist by now: one that does not resolve is not added.
    if (!real.empty()) cache_folders.insert(real);
}

FILE* PS_GatedFopen(const std::string& path, const char* mode, PSFileUse use) {
    if (refused(path, use)) return nullptr;
    // No file of ours goes to a program the interpreter starts.
    const std::string closing = std::string(mode) + "e";
    return std::fopen(path.c_str(), closing.c_str());
}

int PS_GatedOpen(const std::string& path, int flags, PSFileUse use) {
    if (refused(path, use)) return -1;
    return open(path.c_str(), flags | O_CLOEXEC, 0666);
}

int PS_GatedStat(const std::string& path, struct stat* info, PSFileUse use) {
    if (refused(path, use)) return -1;
    return stat(path.c_str(), info);
}

DIR* PS_GatedOpendir(const std::string& path, PSFileUse use) {
    if (refused(path, use)) return nullptr;
    return opendir(path.c_str());
}

int PS_GatedRemove(const std::string& path, PSFileUse use) {
    if (refused(path, use)) return -1;
    return std::remove(path.c_str());
}

int PS_GatedRename(const std::string& from, const std::string& to, PSFileUse use) {
    // When from is checked as a removal, to is checked as a write, since it is created or
    // replaced; any other use applies to both names.
    if (refused(from, use) || refused(to, use == PSFileUse::remove ? PSFileUse::write : use)) return -1;
    return std::rename(from.c_str(), to.c_str());
}

int PS_GatedMkdir(const std::string& path, unsigned mode, PSFileUse use) {
    if (refused(path, use)) return -1;
    return mkdir(path.c_str(), static_cast<mode_t>(mode));
}
