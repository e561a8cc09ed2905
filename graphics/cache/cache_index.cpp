/*
 * Keeps the cache's limits, folder and entries in a flat byte area, and decides which entries must
 * give way to a new picture. Loading decodes the area into a vector of entries; eviction and the
 * choice of a file number work on such a vector, and changes to it reach the area only through
 * save. The configured limits are parsed and clamped here as well.
 */
#include "graphics/cache/cache_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "graphics/cache/little_endian.h"

namespace {

// A configured number: strtoll of the whole trimmed text, else fallback.
long long configured_number(const char* text, long long fallback) {
    if (!text || !*text) return fallback;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise spoil a
    // good number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Text left after the number rejects it whole: "256k" takes the fallback, "256 " gives 256. A
    // number too large for long long takes the fallback too, not the upper limit.
    if (errno != 0 || end == text || (end && *end)) return fallback;
    return value;
}

}  // namespace

uint32_t CacheLimit_Files(const char* configured) {
    // Out-of-range numbers move to the nearest bound: "4" gives 8 and "5000" gives 1024.
    return static_cast<uint32_t>(std::clamp(configured_number(configured, 128), 8LL, 1024LL));
}

uint32_t CacheLimit_Bytes(const char* configured) {
    // The upper bound, 2^31, fits uint32_t but not a signed 32-bit int.
    return static_cast<uint32_t>(std::clamp(configured_number(configured, 67108864LL), 8388608LL, 2147483648LL));
}

uint32_t CacheLimit_IndexBytes(const char* configured) {
    return static_cast<uint32_t>(std::clamp(configured_number(configured, 32768), 8192LL, 65536LL));
}

// Reads the word in the area, not capacity_, so 0 shows that initialise has not finished there.
uint32_t CacheIndex::stored_capacity() const { return get_u32(area_); }

void CacheIndex::initialise(const CacheLimits& limits, const std::string& folder) {
    // A used count of 0 is enough to empty the index; old entry bytes stay but load stops before
    // them.
    put_u32(area_ + 4, 0);
    put_u32(area_ + 8, limits.files);
    put_u32(area_ + 12, limits.bytes);
    put_u32(area_ + 16, 1024);
    std::memset(area_ + 20, 0, INDEX_FOLDER_BYTES);
    // Copies at most 259 bytes into the zeroed field, so a NUL always follows; a longer folder is
    // cut.
    std::memcpy(area_ + 20, folder.data(), std::min(folder.size(), INDEX_FOLDER_BYTES - 1));
    // Written last: a non-zero capacity tells other processes the index is
    // ready.
    put_u32(area_, capacity_);
}

CacheLimits CacheIndex::limits() const {
    // Clamped again: the stored words are only as sound as the last writer.
    return {std::clamp<uint32_t>(get_u32(area_ + 8), 8, 1024),
            std::clamp<uint32_t>(get_u32(area_ + 12), 8388608u, 2147483648u)};
}

std::string CacheIndex::folder() const {
    const char* text = reinterpret_cast<const char*>(area_ + 20);
    // The bounded length keeps the read inside the field even if its NUL is gone.
    return std::string(text, strnlen(text, INDEX_FOLDER_BYTES - 1));
}

std::vector<CacheEntry> CacheIndex::load(bool* damaged) const {
    std::vector<CacheEntry> entries;
    const uint32_t used = get_u32(area_ + 4);
    *damaged = used > capacity_;
    // A used count above the capacity is marked as damage, yet the entries within the capacity are
    // still tried.
    const std::size_t end = std::min(used, capacity_);
    std::size_t at = 0;
    while (at < end) {
        CacheEntry entry;
        std::size_t length = 0;
        // The decoder gets only the bytes that remain, and the length it reports leads to the next
        // entry. It must be above zero for the walk to advance.
        if (!CacheEntry_Decode(area_ + INDEX_ENTRIES_AT + at, end - at, &entry, &length)) {
            *damaged = true;
            break;
        }
        entries.push_back(std::move(entry));
        at += length;
    }
    return entries;
}

bool CacheIndex::save(const std::vector<CacheEntry>& entries) {
    const std::size_t bytes = CacheEntries_Bytes(entries);
    // Checked before the first write, so a refusal leaves the stored entries as they were. Filling
    // the capacity exactly is allowed.
    if (bytes > capacity_) return false;
    std::size_t at = 0;
    for (const CacheEntry& entry : entries) {
        CacheEntry_Encode(entry, area_ + INDEX_ENTRIES_AT + at);
        at += entry.length();
    }
    put_u32(area_ + 4, static_cast<uint32_t>(bytes));
    return true;
}

std::size_t CacheEntries_Bytes(const std::vector<CacheEntry>& entries) {
    std::size_t bytes = 0;
    for (const CacheEntry& entry : entries) bytes += entry.length();
    return bytes;
}

std::vector<CacheEntry> CacheEntries_Evict(std::vector<CacheEntry>& entries, const CacheLimits& limits,
                                           uint32_t capacity, uint32_t new_size, std::size_t new_length) {
    // Sizes are summed in 64 bits: a 2 GB limit plus a large file must not
    // wrap round to a small number.
    uint64_t file_bytes = new_size;
    std::size_t index_bytes = new_length;
    std::size_t keep = 0;
    // The sums start with the new picture. With a limit of 8388608 bytes, a new size of 5000000
    // and two entries of 2000000, the first makes 7000000 and stays; the second makes 9000000 and
    // ends the loop. A file limit of 8 keeps at most 7, leaving a place for the new one. If the
    // new picture alone exceeds a limit, every entry goes.
    for (; keep < entries.size(); ++keep) {
        file_bytes += entries[keep].size;
        index_bytes += entries[keep].length();
        if (keep + 1 >= limits.files || file_bytes >= limits.bytes || index_bytes >= capacity) break;
    }
    std::vector<CacheEntry> removed(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(keep)),
                                    std::make_move_iterator(entries.end()));
    // Drops the moved-from entries left at the tail.
    entries.resize(keep);
    return removed;
}

uint16_t CacheEntries_FreeNumber(const std::vector<CacheEntry>& entries) {
    // N entries can take at most N of the numbers 0 to N, so one of these N + 1 flags stays false
    // and the search below ends in range. Larger numbers can't affect the answer: 0, 1, 3 and 900
    // give 2.
    std::vector<bool> used(entries.size() + 1, false);
    for (const CacheEntry& entry : entries)
        if (entry.file_number < used.size()) used[entry.file_number] = true;
    uint16_t n = 0;
    while (used[n]) ++n;
    return n;
}
