/*
 * Judges a PDF by its first and last bytes and makes the folders that a file is to be written
 * into.
 */
#include "apps/guidara/local_copy.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace guidara {

int IsCompletePdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[6];
    // A file that is missing or shorter than six bytes fails the read and counts as incomplete.
    if (!in.read(head, sizeof head) || std::memcmp(head, "%PDF-1", sizeof head) != 0)
        return 0;
    constexpr std::streamoff kTail = 1024;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // A file of 5000 bytes is read from 3976 on, one of 600 bytes from 0.
    std::streamoff from = size > kTail ? size - kTail : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size())))
        return 0;
    return tail.find("startxref") != std::string::npos ? 1 : 0;
}

bool MakeFolders(const std::string& path) {
    std::size_t end = path.find_last_of('/');
    if (end == std::string::npos || end == 0)
        return true;
    // Starts after a leading '/', so "/a/b/c.pdf" makes "/a", then "/a/b"; the last part is taken
    // as the file's name.
    for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= end; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace guidara
