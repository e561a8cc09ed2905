// ".exec4cache": a figure's pixels kept in a BMP file of the cache folder
// or in a short list in memory. The name the prolog gives is a key: the
// file's name is made from its digest, so that no name a document supplies
// is ever a path the program writes or reads.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/cache/cache_device.h"
#include "graphics/cache/cache_drawing.h"
#include "graphics/cache/cache_folder.h"
#include "graphics/cache/figure_room.h"
#include "graphics/cache/image_cache.h"
#include "graphics/cache/sha256.h"
#include "graphics/report.h"
#include "lokadis/lokadis.h"
#include "ps/file_gate.h"
#include "ps/safe_mode.h"

namespace {

constexpr std::size_t MEMORY_FIGURES = 31;
constexpr std::size_t NAME_LIMIT = 259;
constexpr const char* PREVIEW_SUFFIX = ".Preview.bmp";

struct MemoryFigure {
    uint32_t source_time;
    CacheBitmap bitmap;  // holds width and height
    std::string name;
};
std::deque<MemoryFigure> memory_figures;  // oldest first
// The document folder the memory list's figures were drawn for: another
// document neither sees nor replaces them.
std::string memory_owner;

void check_memory_owner() {
    const std::string owner = PS_SafeDocumentFolder();
    if (owner == memory_owner) return;
    memory_figures.clear();
    memory_owner = owner;
}

bool file_time(const std::string& path, uint32_t* seconds, PSFileUse use) {
    struct stat info{};
    if (PS_GatedStat(path, &info, use) != 0 || !S_ISREG(info.st_mode)) return false;
    *seconds = static_cast<uint32_t>(info.st_mtime);
    return true;
}

// The cache file of a key: "figure-" and the SHA-256 of the key in hex,
// in the cache folder. Empty when there is no cache folder.
std::string figure_file(const std::string& key) {
    // Located again when the folder went away (made anew on the way).
    static std::string folder;
    struct stat info{};
    if (folder.empty() || PS_GatedStat(folder, &info, PSFileUse::cache) != 0 || !S_ISDIR(info.st_mode))
        if (!CacheFolder_Locate(&folder)) folder.clear();
    if (folder.empty()) return "";
    static const char hex[] = "0123456789abcdef";
    std::string name = folder + "/figure-";
    for (const uint8_t byte : SHA256_Digest(key)) {
        name += hex[byte >> 4];
        name += hex[byte & 15];
    }
    return name + ".bmp";
}

// The source file the picture was made from, by the name's convention:
// "fig.eps.Preview.bmp" comes from "fig.eps", and "fig.eps-Preview.bmp"
// from "fig". Empty when the name follows neither.
std::string source_candidate(const std::string& name) {
    const std::size_t suffix = std::strlen(PREVIEW_SUFFIX);
    if (name.size() < suffix || strcasecmp(name.c_str() + name.size() - suffix + 1, PREVIEW_SUFFIX + 1) != 0)
        return "";
    const std::size_t mark = name.size() - suffix;
    if (name[mark] == '.') return name.substr(0, mark);
    if (name[mark] != '-') return "";
    const std::size_t dot = name.rfind('.', mark);
    return dot == std::string::npos ? "" : name.substr(0, dot);
}

// Finds the source as a file, else through the file search; only where
// the document may read.
bool locate_source(const std::string& candidate, std::string* source) {
    uint32_t ignored = 0;
    if (file_time(candidate, &ignored, PSFileUse::probe)) {
        *source = candidate;
        return true;
    }
    const std::size_t dot = candidate.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : candidate.substr(dot);
    const bool tex = strcasecmp(extension.c_str(), ".sty") == 0 || strcasecmp(extension.c_str(), ".tex") == 0 ||
                     strcasecmp(extension.c_str(), ".cls") == 0;
    const char* found = LKDearch(tex ? "tex" : "graphic/figure", candidate.c_str());
    if (!found || PS_FileGate(found, PSFileUse::probe)) return false;
    *source = found;
    return true;
}

struct Lookup {
    bool memory;
    std::string name;  // the key
    std::string file;  // the cache file of the key
    int shift[2];
    int size[2];
    const char* rejection = nullptr;  // why a present cache was not used
    bool store = true;
    std::string source;
    MemoryFigure* figure = nullptr;
};

// The cached picture when it is valid for this drawing; otherwise
// lookup.rejection or the "absent" report says why not.
bool find_valid(Lookup& lookup, CacheBitmap* bitmap) {
    uint32_t cached_time = 0;
    if (lookup.memory) {
        for (auto it = memory_figures.rbegin(); it != memory_figures.rend(); ++it) {
            if (strcasecmp(it->name.c_str(), lookup.name.c_str()) != 0) continue;
            MemoryFigure found = std::move(*it);
            memory_figures.erase(std::next(it).base());
            memory_figures.push_back(std::move(found));
            lookup.figure = &memory_figures.back();
            break;
        }
    }
    struct stat info{};
    const bool present =
        lookup.memory ? lookup.figure != nullptr : PS_GatedStat(lookup.file, &info, PSFileUse::cache) == 0;
    if (!present) Graphics_Report("INFO: Cache is absent.", nullptr);

    const std::string candidate = source_candidate(lookup.name);
    if (candidate.empty()) {
        Graphics_Report("INFO: Cache Image is sourceless.", nullptr);
    } else if (!locate_source(candidate, &lookup.source)) {
        lookup.rejection = "Not found source";
        lookup.store = false;
    }
    if (!candidate.empty()) Graphics_Report("INFO: Cache Image Source: ", lookup.source.empty() ? "NONE" : lookup.source.c_str());
    if (!present || lookup.rejection) return false;

    if (lookup.memory) {
        cached_time = lookup.figure->source_time;
    } else if (!file_time(lookup.file, &cached_time, PSFileUse::cache)) {
        lookup.rejection = "No cache state";
        return false;
    }
    uint32_t source_time = 0;
    if (!lookup.source.empty() && file_time(lookup.source, &source_time, PSFileUse::probe) &&
        source_time > cached_time) {
        lookup.rejection = "Cache is out of date";
        if (lookup.memory) {
            memory_figures.pop_back();
            lookup.figure = nullptr;
        }
        return false;
    }
    if (lookup.memory) {
        *bitmap = lookup.figure->bitmap;
    } else {
        const PixelReadResult read = CacheFile_ReadPixels(lookup.file, bitmap);
        if (read != PixelReadResult::ok) {
            lookup.rejection = PixelReadResult_Text(read);
            return false;
        }
    }
    if (bitmap->width != lookup.size[0] || bitmap->height != lookup.size[1]) {
        lookup.rejection = "Not matched size";
        return false;
    }
    return true;
}

void keep(const Lookup& lookup, CacheBitmap&& bitmap) {
    const uint64_t bytes = bitmap.bits.size();
    if (lookup.memory) {
        // The list holds no more pixels than the cache folder may.
        const uint64_t limit = FigureRoom_Limits().bytes;
        if (bytes >= limit) {
            Graphics_Report("WARNING: Image larger than the cache's size limit is not kept: ", lookup.name.c_str());
            return;
        }
        uint64_t held = bytes;
        for (const MemoryFigure& figure : memory_figures) held += figure.bitmap.bits.size();
        while (!memory_figures.empty() && (memory_figures.size() >= MEMORY_FIGURES || held >= limit)) {
            held -= memory_figures.front().bitmap.bits.size();
            memory_figures.pop_front();
        }
        uint32_t source_time = 0;
        if (lookup.source.empty() || !file_time(lookup.source, &source_time, PSFileUse::probe)) source_time = 0;
        memory_figures.push_back({source_time, std::move(bitmap), lookup.name});
        return;
    }
    const std::string& name = lookup.name;
    const std::size_t slash = lookup.file.rfind('/');
    if (!FigureRoom_MakeFiles(lookup.file.substr(0, slash == std::string::npos ? 0 : slash),
                              BMP_HEADERS + name.size() + 1 + bytes)) {
        Graphics_Report("WARNING: Image larger than the cache's size limit is not kept: ", lookup.file.c_str());
        return;
    }
    bool created = false;
    if (CacheFile_Write(lookup.file, reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1, bitmap, &created))
        Graphics_Report("INFO: Image is saved into cache file: ", lookup.file.c_str());
    else
        Graphics_Report("WARNING: Can't create cache file: ", lookup.file.c_str());
}

}  // namespace

int32_t FigureCache_Exec(const char* name, float llx, float lly, float urx, float ury, const PSObject& procedure,
                         PSExecFrame* frame) {
    if (!CacheDevice_Available()) return PS_execobject(procedure, frame);
    const auto start = std::chrono::steady_clock::now();
    Lookup lookup;
    lookup.memory = name[0] == '*';
    lookup.name = std::string(lookup.memory ? name + 1 : name).substr(0, NAME_LIMIT);
    if (lookup.memory) {
        check_memory_owner();
    } else {
        lookup.file = figure_file(lookup.name);
        if (lookup.file.empty()) return Cache_RunUncached(procedure, frame);
    }
    int points[3][2] = {{static_cast<int>(llx), static_cast<int>(ury)},
                        {static_cast<int>(urx - llx), static_cast<int>(lly - ury)},
                        {0, 0}};
    if (!CacheDevice_ToPixels(points, 3)) return PS_execobject(procedure, frame);
    lookup.shift[0] = points[0][0];
    lookup.shift[1] = points[0][1];
    lookup.size[0] = points[1][0] - points[2][0];
    lookup.size[1] = points[1][1] - points[2][1];
    char text[160];
    std::snprintf(text, sizeof text, "INFO: Caching rect Shift=%d,%d, Size=%d,%d by ", lookup.shift[0],
                  lookup.shift[1], lookup.size[0], lookup.size[1]);
    Graphics_Report(text, lookup.name.c_str());

    CacheBitmap bitmap;
    if (find_valid(lookup, &bitmap)) {
        CacheDevice_Put(bitmap, lookup.shift[0], lookup.shift[1]);
        std::snprintf(text, sizeof text, "INFO: Image is restored in %ld ms from cache: ", Cache_ElapsedMs(start));
        Graphics_Report(text, lookup.name.c_str());
        return 0;
    }
    if (lookup.rejection) Graphics_Report("INFO: Cache rejected because of ", lookup.rejection);
    // Only pixels of the page are kept: a box beyond it holds none of the
    // figure's, and its size would be the document's to choose.
    const PixelRect& page = ImageCache_ValidRect;
    if (lookup.store && !(lookup.shift[0] >= page.left && lookup.shift[1] >= page.top &&
                          lookup.shift[0] + lookup.size[0] <= page.right && lookup.shift[1] + lookup.size[1] <= page.bottom)) {
        lookup.store = false;
        std::snprintf(text, sizeof text, "Image(%d+%d,%d+%d) out of page(%d..%d,%d..%d)", lookup.shift[0],
                      lookup.size[0], lookup.shift[1], lookup.size[1], page.left, page.right, page.top, page.bottom);
        Graphics_Report("INFO: Caching disabled because ", text);
    }

    const long check_ms = Cache_ElapsedMs(start);
    const auto draw_start = std::chrono::steady_clock::now();
    const int32_t error = Cache_RunUncached(procedure, frame);
    const long draw_ms = Cache_ElapsedMs(draw_start);

    const auto caching_start = std::chrono::steady_clock::now();
    if (error == 0 && lookup.store) {
        if (CacheDevice_Capture(lookup.shift[0], lookup.shift[1], lookup.size[0], lookup.size[1], &bitmap))
            keep(lookup, std::move(bitmap));
        else
            Graphics_Report("WARNING: Can't create DIBSection to cache image", nullptr);
    }
    if (ImageCache_Caching > 0) {
        std::snprintf(text, sizeof text, "INFO: Caching times: Check=%ld, Draw=%ld, Caching=%ld ms", check_ms, draw_ms,
                      Cache_ElapsedMs(caching_start));
        Graphics_Report(text, nullptr);
    }
    return error;
}
