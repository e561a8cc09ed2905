/*
 * Trims the figure folder before a new file is written. There is no index: FigureRoom_MakeFiles
 * lists the folder afresh through room_files, sorts newest first, keeps the leading run that fits
 * beside the new file and removes the rest.
 */
#include "graphics/cache/figure_room.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "graphics/report.h"
#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

CacheLimits FigureRoom_Limits() {
    return CacheLimits{CacheLimit_Files(LKDValue("memory", "MaxImageCacheFiles")),
                       CacheLimit_Bytes(LKDValue("memory", "MaxImageCacheSize"))};
}

namespace {

struct FigureFile {
    std::string path;
    int64_t time;
    uint64_t size;
};

std::vector<FigureFile> room_files(const std::string& folder) {
    std::vector<FigureFile> files;
    DIR* dir = PS_GatedOpendir(folder, PSFileUse::cache);
    // A folder that cannot be opened counts as empty, so there is nothing to remove.
    if (!dir) return files;
    while (const dirent* item = readdir(dir)) {
        if (std::strncmp(item->d_name, "figure-", 7) != 0) continue;
        const std::string path = folder + "/" + item->d_name;
        struct stat info{};
        if (PS_GatedStat(path, &info, PSFileUse::cache) != 0 || !S_ISREG(info.st_mode)) continue;
        files.push_back({path, static_cast<int64_t>(info.st_mtime), static_cast<uint64_t>(info.st_size)});
    }
    closedir(dir);
    return files;
}

}  // namespace

bool FigureRoom_MakeFiles(const std::string& folder, uint64_t new_size) {
    const CacheLimits limits = FigureRoom_Limits();
    if (new_size >= limits.bytes) return false;
    std::vector<FigureFile> files = room_files(folder);
    std::stable_sort(files.begin(), files.end(), [](const FigureFile& a, const FigureFile& b) { return a.time > b.time; });
    uint64_t bytes = new_size;
    std::size_t keep = 0;
    // The + 1 is the new file's place: with a limit of 8 files, 7 old ones stay. The byte total
    // must stay below its limit, and the first file that does not fit ends the run, so older files
    // go even if small.
    while (keep < files.size() && keep + 1 < limits.files && bytes + files[keep].size < limits.bytes)
        bytes += files[keep++].size;
    for (std::size_t i = keep; i < files.size(); ++i) {
        Graphics_Report("Removing cache file: ", files[i].path.c_str());
        PS_GatedRemove(files[i].path, PSFileUse::cache);
    }
    return true;
}
