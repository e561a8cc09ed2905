/*
 * Locates the cache folder and rebuilds the list of index entries from the picture files in it.
 * Locating asks for the configured path, normalises it, creates the folder if needed and registers
 * it with the file gate, through which the scan opens the directory. The scan picks files by name,
 * reads the entry embedded in each, replaces its number, time and size with those of the file
 * itself, and sorts by time as it goes.
 */
#include "graphics/cache/cache_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "graphics/cache/cache_bitmap.h"
#include "graphics/report.h"
#include "ps/file_gate.h"
#include "lokadis/lokadis.h"

namespace {

// The number n of a name "image<n>.bmp" (case as Windows ignores it), or
// -1 for any other name.
int file_number(const char* name) {
    const std::size_t length = std::strlen(name);
    // Ten characters is the shortest match: "image", one digit and ".bmp". "Image7.BMP" gives 7.
    if (length < 10 || strncasecmp(name, "image", 5) != 0 || strcasecmp(name + length - 4, ".bmp") != 0) return -1;
    long n = 0;
    for (const char* p = name + 5; p < name + length - 4; ++p) {
        // Testing n before it grows keeps it from overflowing on long digit strings; the last
        // digit's result is tested after the loop, where 65536 is refused. An accepted number fits
        // the entry's 16 bits.
        if (*p < '0' || *p > '9' || n > 65535) return -1;
        n = n * 10 + (*p - '0');
    }
    return n > 65535 ? -1 : static_cast<int>(n);
}

// The entry of one file, with the file's own time and size; false after
// reporting why it has none.
bool read_entry(const std::string& path, int number, CacheEntry* entry) {
    Graphics_Report("Prescan Image Cache File: ", path.c_str());
    bool cannot_open = false;
    if (const char* problem = CacheFile_ReadEntry(path, entry, &cannot_open)) {
        if (cannot_open) {
            Graphics_Report("ERROR: Can't prescan Image Cache File: ", path.c_str());
        } else {
            char text[128];
            std::snprintf(text, sizeof text, "ERROR: '%s' in cache file: ", problem);
            Graphics_Report(text, path.c_str());
        }
        return false;
    }
    struct stat info{};
    // Time and size come from the file system, overriding whatever the entry stored in the file
    // says.
    if (stat(path.c_str(), &info) != 0) {
        Graphics_Report("ERROR: Can't get parameters of ", path.c_str());
        return false;
    }
    // The name decides which file the entry stands for.
    entry->file_number = static_cast<uint16_t>(number);
    entry->time = static_cast<uint32_t>(info.st_mtime);
    entry->size = static_cast<uint32_t>(info.st_size);
    return true;
}

}  // namespace

bool CacheFolder_Locate(std::string* folder) {
    const char* request = "?<$Imagecache>";
    const char* reply = LKDFind(request);
    // A reply starting with '[' counts as an error message, not a path, and is reported as such.
    if (!reply || !*reply || reply[0] == '[') {
        Graphics_Report("ERROR: Can't locate Image Cache Directory: ", request);
        if (reply) Graphics_Report("ERROR: ", reply);
        return false;
    }
    std::string path = reply;
    // Backslashes become slashes and trailing ones are dropped, so "cache\pics\" turns into
    // "cache/pics". A lone "/" is kept.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    Graphics_Report("INFO: Image Cache Directory: ", path.c_str());
    struct stat info{};
    // mkdir makes only the last component, so the parent must exist. Mode 0700 gives access to the
    // owner alone.
    if (stat(path.c_str(), &info) != 0 && mkdir(path.c_str(), 0700) != 0) {
        Graphics_Report("ERROR: Can't create Image Cache Directory: ", "...");
        Graphics_Report("ERROR: ", path.c_str());
        return false;
    }
    PS_FileGateAddCacheFolder(path);
    *folder = path;
    return true;
}

// A folder that can't be opened gives an empty list.
std::vector<CacheEntry> CacheFolder_Scan(const std::string& folder, uint32_t capacity) {
    Graphics_Report("INFO: ImageCache_Init - ", "Scan files ...");
    std::vector<CacheEntry> entries;
    DIR* dir = PS_GatedOpendir(folder, PSFileUse::cache);
    if (!dir) return entries;
    std::size_t used = 0;
    while (const dirent* item = readdir(dir)) {
        const int number = file_number(item->d_name);
        if (number < 0) continue;
        const std::string path = folder + "/" + item->d_name;
        CacheEntry entry;
        if (!read_entry(path, number, &entry)) continue;
        // The total stays strictly below capacity: with 8000 of 8192 bytes used, an entry of 191
        // fits and one of 192 ends the scan.
        if (used + entry.length() >= capacity) {
            Graphics_Report("WARNING: Image cache index collection stopped at ", path.c_str());
            break;
        }
        used += entry.length();
        // Inserts before the first older entry, so files of equal time stay in the order they were
        // read.
        const auto later = std::find_if(entries.begin(), entries.end(),
                                        [&](const CacheEntry& e) { return e.time < entry.time; });
        entries.insert(later, std::move(entry));
    }
    closedir(dir);
    return entries;
}

// Builds the names file_number recognises: 17 gives "image17.bmp" in the folder.
std::string CacheFolder_File(const std::string& folder, uint16_t number) {
    return folder + "/image" + std::to_string(number) + ".bmp";
}
