#include "dvi/render/dvi_figure_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string DVI_Figure_Problem(const std::string& file)
{
    if (file.empty() || file[0] == '`' || file[0] == '|')
        return {};
    struct stat info;
    if (stat(file.c_str(), &info) != 0)
        return errno == ENOENT ? "is not there" : std::string();
    // A pipe or a device the document names is never opened here: reading
    // it could wait for ever. The figure's own run decides about it.
    if (!S_ISREG(info.st_mode))
        return {};
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
