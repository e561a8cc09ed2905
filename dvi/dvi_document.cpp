/*
 * Turns what fstat or stat reports into a change stamp, so that two readings of a file can be
 * compared for equality.
 */
#include "dvi/dvi_document.h"

#include <sys/stat.h>

namespace {

DVI_ChangeStamp stamp_from(const struct stat& info)
{
    DVI_ChangeStamp stamp;
    stamp.mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = info.st_size;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    return stamp;
}

}  // namespace

DVI_ChangeStamp DVI_Stamp_Of(int fd)
{
    struct stat info;
    // Failure gives the default stamp, whose size of -1 no existing file has.
    if (fstat(fd, &info) != 0)
        return {};
    return stamp_from(info);
}

DVI_ChangeStamp DVI_Stamp_Of_Path(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return {};
    return stamp_from(info);
}
