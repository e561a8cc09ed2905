// One picture of the shared image cache, as the index and the picture's
// own BMP file store it (little-endian):
//
//   0  u16  entry length (62 + both string lengths)
//   2  u16  file number n of "image<n>.bmp"
//   4  u32  time of the cache file (seconds since 1970, renewed on use)
//   8  u32  size of the cache file in bytes
//  12  u32  modification time of the source file when stored (0: unknown)
//  16  u32  milliseconds the procedure took to draw
//  20  u32  width in pixels
//  24  u32  height in pixels
//  28  8 x i32  the four corners in pixels, relative to the top left
//  60  source path, NUL, key, NUL
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t CACHE_ENTRY_FIXED = 60;
// Two strings of at most this many bytes keep the entry length in 16 bits
// and the path within the folder field's reach.
constexpr std::size_t CACHE_STRING_LIMIT = 4096;

struct CacheEntry {
    uint16_t file_number = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    uint32_t source_time = 0;
    uint32_t draw_ms = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t corners[8] = {};
    std::string source;
    std::string key;

    std::size_t length() const { return CACHE_ENTRY_FIXED + source.size() + 1 + key.size() + 1; }
};

// Writes the entry's length() bytes at out.
void CacheEntry_Encode(const CacheEntry& entry, uint8_t* out);

// Reads one entry from the bytes at data, of which at most available
// belong to it. False when the length is impossible (shorter than 62 or
// beyond available) or the two strings do not end exactly at it;
// *length receives the entry's length on success.
bool CacheEntry_Decode(const uint8_t* data, std::size_t available, CacheEntry* entry,
                       std::size_t* length);

// The same picture: equal length, source and key equal without regard to
// ASCII case, every corner coordinate within one pixel.
bool CacheEntry_Matches(const CacheEntry& stored, const CacheEntry& request);
