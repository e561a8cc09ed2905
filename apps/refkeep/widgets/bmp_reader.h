// The kit's reader of button-face bitmaps: small .bmp files found in the
// TeX tree under the search class "Bitmap", decoded once and kept in a
// most-recently-used cache of 64 entries. One palette colour, the key
// colour, is later replaced by the background when a face is drawn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A colour as 0x00BBGGRR.
using ColourRef = uint32_t;
constexpr ColourRef RGBColour(int r, int g, int b)
{
    return static_cast<ColourRef>(r) | static_cast<ColourRef>(g) << 8 |
           static_cast<ColourRef>(b) << 16;
}
constexpr int RedOf(ColourRef c) { return c & 0xFF; }
constexpr int GreenOf(ColourRef c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(ColourRef c) { return (c >> 16) & 0xFF; }

struct PaletteEntry {
    uint8_t blue, green, red, reserved;
};

// The device-independent bitmap header as stored (always the 40-byte form).
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0, height = 0;  // height > 0: rows bottom-up
    uint16_t planes = 0, bit_count = 0;
    uint32_t compression = 0, image_size = 0;
    int32_t x_resolution = 0, y_resolution = 0;
    uint32_t colours_used = 0, colours_important = 0;
};

struct BMPCacheEntry {
    BitmapInfoHeader header;
    PaletteEntry palette[256] = {};
    char name[32] = {};
    int colour_count = 0;
    int key_index = 0;  // palette index of the key colour, 0 when absent
    ColourRef key_colour = 0;
    std::vector<uint8_t> pixels;  // empty for an entry whose load failed
    bool has_pixels = false;

    // The colour of pixel (x, y), y = 0 the top row, through `palette`
    // (this entry's or a changed copy). Pixels the data does not hold
    // read as palette entry 0.
    PaletteEntry Pixel(int x, int y, const PaletteEntry* palette) const;
};

constexpr int kBitmapCacheSize = 64;

// The entry of bitmap `name` read for `key`, or NULL (reported). A file
// that is not found, cannot be opened or has no "BM" signature is not
// remembered; one that fails later keeps its slot and returns NULL until
// the slot is reused.
const BMPCacheEntry* ReadBMP(const char* name, ColourRef key);

// Empties the cache.
void ClearBitmapCache();
// The number of entries held, and whether one for name and key is held
// (without touching the order).
int BitmapCacheCount();
bool BitmapCached(const char* name, ColourRef key);

// Little-endian numbers from a stream; false at the end of the stream.
bool ReadLE16(FILE* in, uint16_t& value);
bool ReadLE32(FILE* in, uint32_t& value);
