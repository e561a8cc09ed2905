// The shared index of the image cache, laid over memory that every
// program of the user maps (little-endian):
//
//    0  u32  capacity: bytes available for entries (0: never initialised)
//    4  u32  used: bytes of entries in use
//    8  u32  file limit
//   12  u32  size limit in bytes
//   16  u32  reserved, 1024
//   20  260  cache folder, NUL-terminated
//  280       entries (cache_entry.h), most recently used first
//
// Another process may have written anything here, so nothing read from
// it is trusted: loading walks the entries with bounds checks and keeps
// only the sound ones in front of the first damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/cache/cache_entry.h"

constexpr std::size_t INDEX_ENTRIES_AT = 280;
// Header plus a spare word beyond the entries.
constexpr std::size_t INDEX_OVERHEAD = 284;
constexpr std::size_t INDEX_FOLDER_BYTES = 260;

struct CacheLimits {
    uint32_t files;
    uint32_t bytes;
};

// The configured values, clamped: files default 128, 8..1024; size
// default 64 MB, raised to 8 MB, at most 2 GB; index default 32768,
// 8192..65536. Null or unparsable text takes the default.
uint32_t CacheLimit_Files(const char* configured);
uint32_t CacheLimit_Bytes(const char* configured);
uint32_t CacheLimit_IndexBytes(const char* configured);

class CacheIndex {
public:
    // area: the mapped bytes, at least capacity + INDEX_OVERHEAD.
    CacheIndex(uint8_t* area, uint32_t capacity) : area_(area), capacity_(capacity) {}

    uint32_t stored_capacity() const;
    // Writes a fresh header: no entries, the limits and the folder.
    void initialise(const CacheLimits& limits, const std::string& folder);
    CacheLimits limits() const;
    std::string folder() const;

    // The entries in order. *damaged is set when the stored bytes held
    // something unsound; the entries before it are returned.
    std::vector<CacheEntry> load(bool* damaged) const;
    // Replaces the entries; false (and nothing written) when they do not
    // fit the capacity.
    bool save(const std::vector<CacheEntry>& entries);

private:
    uint8_t* area_;
    uint32_t capacity_;
};

// Bytes the entries take in the index.
std::size_t CacheEntries_Bytes(const std::vector<CacheEntry>& entries);

// Makes room for a new picture of new_size file bytes and new_length
// index bytes: from the most recent entry on, entries stay while their
// position (from 1) is below the file limit, the new size plus the kept
// files stays below the size limit and the kept entries plus the new one
// stay below the capacity. Every entry from the first that fails on is
// moved out into the result (their files are the caller's to delete).
std::vector<CacheEntry> CacheEntries_Evict(std::vector<CacheEntry>& entries, const CacheLimits& limits,
                                           uint32_t capacity, uint32_t new_size, std::size_t new_length);

// The smallest file number not used by any entry.
uint16_t CacheEntries_FreeNumber(const std::vector<CacheEntry>& entries);
