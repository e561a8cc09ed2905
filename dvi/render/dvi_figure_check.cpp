#include "dvi/render/dvi_figure_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ps/file_gate.h"

namespace {

// Whether a figure the document names is missing from a folder the
// document may look into: its folder lists no such name. Outside the
// document's reach a missing file and a refused one look alike, so that
// no document learns what lies there.
bool missing_within_reach(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat info;
    if (name.empty() || PS_DocumentStat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    DIR* listing = PS_GatedOpendir(folder);
    if (!listing)
        return false;
    bool listed = false;
    while (const dirent* entry = readdir(listing))
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    closedir(listing);
    return !listed;
}

}  // namespace

std::string DVI_Figure_Problem(const std::string& file)
{
    if (file.empty() || file[0] == '`' || file[0] == '|')
        return {};
    struct stat info;
    if (PS_DocumentStat(file, &info) != 0)
        return missing_within_reach(file) ? "is not there" : std::string();
    // A pipe or a device the document names is never opened here: reading
    // it could wait for ever. The figure's own run decides about it.
    if (!S_ISREG(info.st_mode))
        return {};
    const int fd = PS_GatedOpen(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC, PSFileUse::read);
    if (fd < 0)
        return {};
    unsigned char head[8] = {};
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        got = read(fd, head, sizeof head);
    close(fd);
    struct Kind {
        const char* magic;
        ssize_t length;
        const char* name;
    };
    static const Kind KINDS[] = {
        {"%PDF-", 5, "a PDF file"},
        {"\x89PNG\r\n\x1a\n", 8, "a PNG image"},
        {"\xff\xd8\xff", 3, "a JPEG image"},
        // dvips runs no command to unpack it either (graphicx names
        // "`gunzip -c" for that, which runs only where commands may).
        {"\x1f\x8b", 2, "a gzip file"},
    };
    for (const Kind& kind : KINDS)
        if (got >= kind.length && std::memcmp(head, kind.magic, static_cast<size_t>(kind.length)) == 0)
            return std::string("is ") + kind.name + ", not PostScript";
    return {};
}
