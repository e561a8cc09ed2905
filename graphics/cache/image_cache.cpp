// The shared index and the files of the image cache: attaching, lookup
// and storing, every access under "Pellix Image Cache Lock".
#include "graphics/cache/image_cache.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "graphics/cache/cache_folder.h"
#include "graphics/cache/cache_index.h"
#include "graphics/ops_cache.h"
#include "graphics/report.h"
#include "ps/file_gate.h"
#include "lokadis/lokadis.h"
#include "platform/named_lock.h"
#include "platform/shared_mapping.h"

int ImageCache_Caching = 0;
PixelRect ImageCache_ValidRect = {0, 0, 0, 0};

// Whatever turns caching on refers to ImageCache_Caching, which links this
// file and so hands the graphics family's caching operators to the cache.
static const bool cache_operators_linked =
    (Graphics_CacheLink = GraphicsCacheLink{ImageCache_Exec, FigureCache_Exec}, true);

namespace {

constexpr const char* LOCK_NAME = "Pellix Image Cache Lock";
constexpr const char* POOL_NAME = "Pellix Image Cache Pool";

// This process's attachment to the shared cache. The index works on memory that the mapping may
// own, so it has to be let go before the mapping. Once failed is set, ImageCache_Init gives up at
// once until ImageCache_Shutdown clears it.
struct CacheState {
    std::unique_ptr<pellix::platform::NamedLock> lock;
    std::unique_ptr<pellix::platform::SharedMapping> mapping;
    std::unique_ptr<CacheIndex> index;
    uint32_t capacity = 0;
    bool failed = false;
};
CacheState state;

// Leaves the lock object alone, because the guard in ImageCache_Init may still be holding it while
// this runs.
int fail_init() {
    state.failed = true;
    state.index.reset();
    state.mapping.reset();
    return 0;
}

// The index area: the library's when it has one, else a mapping of our own.
bool attach_area(uint8_t** area, bool* fresh) {
    void* lkd_area = nullptr;
    int lkd_size = 0;
    // The area has to exceed the overhead, or the unsigned subtraction below would leave no
    // capacity or wrap round. A stored capacity of 0 marks an area that nobody has initialised
    // yet.
    if (LKDImageCacheIndexPool(&lkd_area, &lkd_size) == 1 && lkd_area &&
        lkd_size > static_cast<int>(INDEX_OVERHEAD)) {
        *area = static_cast<uint8_t*>(lkd_area);
        state.capacity = static_cast<uint32_t>(lkd_size) - INDEX_OVERHEAD;
        *fresh = CacheIndex(*area, state.capacity).stored_capacity() == 0;
        Graphics_Report("CACHE: Image cache is allocated by LKD ", *fresh ? "(New)" : "(Reused)");
        return true;
    }
    state.capacity = CacheLimit_IndexBytes(LKDValue("memory", "MaxImageCacheIndex"));
    std::string error;
    state.mapping = pellix::platform::SharedMapping::open(POOL_NAME, state.capacity + INDEX_OVERHEAD, &error);
    if (!state.mapping) {
        Graphics_Report("ERROR: Can't create Image Cache Index Pool: ", POOL_NAME);
        if (!error.empty()) Graphics_Report("ERROR: ", error.c_str());
        return false;
    }
    *area = static_cast<uint8_t*>(state.mapping->data());
    *fresh = CacheIndex(*area, state.capacity).stored_capacity() == 0;
    Graphics_Report("CACHE: Image cache is allocated in own memory ", *fresh ? "(New)" : "(Reused)");
    return true;
}

// Runs under the lock taken by ImageCache_Init. The folder is located first, so a failure there
// leaves the index untouched.
bool initialise_index(CacheIndex& index) {
    Graphics_Report("INFO: Initialize Image Cache Index: ", POOL_NAME);
    std::string folder;
    if (!CacheFolder_Locate(&folder)) return false;
    const CacheLimits limits{CacheLimit_Files(LKDValue("memory", "MaxImageCacheFiles")),
                             CacheLimit_Bytes(LKDValue("memory", "MaxImageCacheSize"))};
    // The limits go into the shared index, and ImageCache_Store reads them from there. A program
    // that attaches later therefore works with the limits of the one that initialised the index,
    // not with its own settings.
    index.initialise(limits, folder);
    index.save(CacheFolder_Scan(folder, state.capacity));
    return true;
}

}  // namespace

int ImageCache_Init() {
    if (state.index) return 1;
    if (state.failed) return 0;
    state.lock = std::make_unique<pellix::platform::NamedLock>(LOCK_NAME);
    if (!state.lock->valid()) {
        Graphics_Report("ERROR: Can't create Mutex ", LOCK_NAME);
        return fail_init();
    }
    // Held from before the area is examined until the index is filled, so two programs starting
    // together cannot both find it fresh and initialise it.
    pellix::platform::NamedLockGuard guard(*state.lock);
    uint8_t* area = nullptr;
    bool fresh = false;
    if (!attach_area(&area, &fresh)) return fail_init();
    auto index = std::make_unique<CacheIndex>(area, state.capacity);
    // An area initialised with another capacity is refused rather than resized, since other
    // programs may be using it: stored 32768 against 65536 here turns the cache off for this
    // process.
    if (!fresh && index->stored_capacity() != state.capacity) {
        char sizes[64];
        std::snprintf(sizes, sizeof sizes, "%u != %u", index->stored_capacity(), state.capacity);
        Graphics_Report("ERROR: Invalid size of Image Cache Index: ", sizes);
        return fail_init();
    }
    if (fresh && !initialise_index(*index)) return fail_init();
    // The folder is taken from the index because a program that attached to a reused area never
    // located it itself.
    PS_FileGateAddCacheFolder(index->folder());
    state.index = std::move(index);
    return 1;
}

// The index goes before the mapping it may point into. Clearing failed lets a later
// ImageCache_Init try again.
void ImageCache_Shutdown() {
    state.index.reset();
    state.mapping.reset();
    state.lock.reset();
    state.failed = false;
}

namespace {

std::string file_of(const CacheEntry& entry) { return CacheFolder_File(state.index->folder(), entry.file_number); }

// The entries; damage left by another writer is cut off and reported, and
// the index keeps what was sound.
std::vector<CacheEntry> load_entries() {
    bool damaged = false;
    std::vector<CacheEntry> entries = state.index->load(&damaged);
    if (damaged) {
        Graphics_Report("ERROR: Damaged Image Cache Index, entries kept: ", std::to_string(entries.size()).c_str());
        state.index->save(entries);
    }
    return entries;
}

// Removes one picture's file and its entry, then saves the index at once so that it stops listing
// the file. The caller must hold the lock, and later entries move down by one place.
void drop(std::vector<CacheEntry>& entries, std::size_t i) {
    PS_GatedRemove(file_of(entries[i]), PSFileUse::cache);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    state.index->save(entries);
}

// On failure the outputs keep their old values; ImageCache_Restore relies on this to keep an
// entry's earlier time.
bool modification_time(const std::string& path, PSFileUse use, uint32_t* seconds, uint32_t* size = nullptr) {
    struct stat info{};
    if (PS_GatedStat(path, &info, use) != 0) return false;
    *seconds = static_cast<uint32_t>(info.st_mtime);
    if (size) *size = static_cast<uint32_t>(info.st_size);
    return true;
}

}  // namespace

// The list is kept in order of use: a hit moves to the front, and eviction takes from the back. A
// miss, a stale picture and an unreadable file all give false.
bool ImageCache_Restore(CacheEntry& request, CacheBitmap* bitmap) {
    if (!ImageCache_Init()) return false;
    pellix::platform::NamedLockGuard guard(*state.lock);
    std::vector<CacheEntry> entries = load_entries();
    std::size_t i = 0;
    while (i < entries.size() && !CacheEntry_Matches(entries[i], request)) ++i;
    if (i == entries.size()) return false;

    uint32_t source_time = 0;
    // A picture whose source can no longer be examined cannot be checked for age, so it is
    // dropped.
    if (!modification_time(entries[i].source, PSFileUse::probe, &source_time)) {
        drop(entries, i);
        return false;
    }
    // Only a newer source makes the picture stale: with 1000 stored, 1000 is still a hit and 1001
    // is not.
    if (source_time > entries[i].source_time) {
        Graphics_Report("Updating out of date Cache for file: ", entries[i].source.c_str());
        drop(entries, i);
        return false;
    }
    CacheEntry found = std::move(entries[i]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string path = file_of(found);
    // The time is read back after the touch, so the entry records what the file system set, not a
    // reading of the clock here.
    File_Touch(path.c_str());
    modification_time(path, PSFileUse::cache, &found.time);
    request.width = found.width;
    request.height = found.height;
    request.file_number = found.file_number;
    // From here the entry is at position 0, which is where a failed read below drops it.
    entries.insert(entries.begin(), std::move(found));
    state.index->save(entries);

    // A file that reads well must also have the size its entry states; a picture of other
    // dimensions is treated as an invalid format.
    const PixelReadResult read = CacheFile_ReadPixels(path, bitmap);
    if (read == PixelReadResult::ok && bitmap->width == static_cast<int>(request.width) &&
        bitmap->height == static_cast<int>(request.height))
        return true;
    if (read == PixelReadResult::cannot_open) {
        Graphics_Report("ERROR: Can't open Image Cache file: ", path.c_str());
    } else {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: %s, cache file ",
                      PixelReadResult_Text(read == PixelReadResult::ok ? PixelReadResult::invalid_format : read));
        Graphics_Report(text, path.c_str());
    }
    // A file that cannot give its picture is of no further use: the next
    // drawing stores a sound one in its place.
    drop(entries, 0);
    return false;
}

int ImageCache_Store(CacheEntry& entry, const CacheBitmap& bitmap) {
    if (!ImageCache_Init()) return 0;
    pellix::platform::NamedLockGuard guard(*state.lock);
    std::vector<CacheEntry> entries = load_entries();
    // Counted in 64 bits, so a huge picture cannot wrap round to a small size and slip past the
    // limit check below.
    const uint64_t file_size =
        entry.length() + static_cast<uint64_t>(CacheBitmap::row_bytes(bitmap.width)) * bitmap.height + BMP_HEADERS;
    const uint32_t new_size = file_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(file_size);
    // A picture that alone would not fit the size limit is not kept: the
    // folder stays within the limit, and the pictures kept stay.
    if (file_size >= state.index->limits().bytes) {
        Graphics_Report("WARNING: Image larger than the cache's size limit is not kept: ", entry.source.c_str());
        return 0;
    }
    // CacheEntries_Evict takes the entries out of the list and hands them back, so their files can
    // be removed here. The shortened index is saved before the new file is written; if that write
    // fails, the index does not name files already gone.
    for (const CacheEntry& old : CacheEntries_Evict(entries, state.index->limits(), state.capacity, new_size,
                                                    entry.length())) {
        const std::string path = file_of(old);
        Graphics_Report("Removing cache file: ", path.c_str());
        PS_GatedRemove(path, PSFileUse::cache);
    }
    state.index->save(entries);

    // Picked after the eviction, so the number of a picture just removed can be used again.
    entry.file_number = CacheEntries_FreeNumber(entries);
    entry.width = static_cast<uint32_t>(bitmap.width);
    entry.height = static_cast<uint32_t>(bitmap.height);
    entry.size = new_size;
    // A source that cannot be examined gets time 0, so once it can be, any later time makes the
    // picture stale.
    if (!modification_time(entry.source, PSFileUse::probe, &entry.source_time)) entry.source_time = 0;
    const std::string path = file_of(entry);
    std::vector<uint8_t> bytes(entry.length());
    // The entry is written into the picture's file as well, so its number, dimensions and source
    // time must be set by now. The file's own time is known only after the write and goes into the
    // index entry alone.
    CacheEntry_Encode(entry, bytes.data());
    bool created = false;
    if (!CacheFile_Write(path, bytes.data(), bytes.size(), bitmap, &created)) {
        Graphics_Report(created ? "CACHE-ERROR: Can't write: " : "WARNING: Can't create cache file: ", path.c_str());
        return 0;
    }
    // Replaces the computed size with the one found on disk, which later evictions then count.
    modification_time(path, PSFileUse::cache, &entry.time, &entry.size);
    // Eviction was given this entry's length to make room for it. Should it still not fit, the
    // file is removed too, so none is left without an entry.
    if (CacheEntries_Bytes(entries) + entry.length() >= state.capacity) {
        Graphics_Report("ERROR: Image cache index full (internal error) at adding ", path.c_str());
        PS_GatedRemove(path, PSFileUse::cache);
        return 0;
    }
    entries.insert(entries.begin(), entry);
    state.index->save(entries);
    return 0;
}
