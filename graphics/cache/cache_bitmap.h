// The pictures of both caches and their BMP files.
//
// A cache file is a BMP that any viewer opens: BITMAPFILEHEADER (14
// bytes), BITMAPINFO (a 40-byte header for 24-bit bottom-up pixels and one
// zero colour entry: 44 bytes), then the bytes the cache keeps about the
// picture (an index entry, or the figure's name), then the pixel rows at
// the header's bits offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 24-bit pixels, rows bottom-up, blue green red, each row padded to whole
// 32-bit words, as a DIB section holds them.
struct CacheBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    static int row_bytes(int width) { return (width * 3 + 3) / 4 * 4; }
};

// The largest side the cache reads or writes; larger values in a file are
// damage, not pictures.
constexpr int CACHE_MAX_SIDE = 32767;

constexpr std::size_t BMP_HEADERS = 58;  // file header + BITMAPINFO

// Writes the file with `extra` between the headers and the pixels. False
// when it cannot be created or written; a half-written file is removed.
bool CacheFile_Write(const std::string& path, const uint8_t* extra, std::size_t extra_length,
                     const CacheBitmap& bitmap, bool* created);

enum class PixelReadResult {
    ok,
    cannot_open,
    no_file_header,  // "No read BITMAPFILEHEADER"
    invalid_format,  // "Invalid cache format"
    no_info,         // "No read BITMAPINFO"
    no_memory,       // "Can't allocate DIB"
    no_bits          // "Can't read Cache bits"
};
const char* PixelReadResult_Text(PixelReadResult result);

// Reads the picture of a cache file.
PixelReadResult CacheFile_ReadPixels(const std::string& path, CacheBitmap* bitmap);

// Reads the index entry of a shared-cache file; null on success, else the
// reason ("Invalid Image Cache File format", ...). cannot_open is set
// when the file could not be opened at all.
const char* CacheFile_ReadEntry(const std::string& path, struct CacheEntry* entry, bool* cannot_open);
