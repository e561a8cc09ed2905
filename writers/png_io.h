// PNG files from device-independent bitmaps: a BITMAPINFOHEADER with its
// palette of {blue, green, red, 0} entries, and pixel rows each padded to
// a multiple of 4 bytes (bottom-up for a positive height, top-down for a
// negative one). The SVG writer stores every image of a page this way.
#pragma once

#include <cstdint>

// The 40-byte BITMAPINFOHEADER, in its file layout (little-endian).
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t size_image;
    int32_t x_pels_per_meter;
    int32_t y_pels_per_meter;
    uint32_t colors_used;
    uint32_t colors_important;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the header has its file layout");

enum PNGIOResult {
    PNGIO_OK = 0,
    PNGIO_NOT_PLAIN = 1,      // planes other than 1, compressed, or height 0
    PNGIO_BAD_BIT_COUNT = 2,  // other than 1, 4, 8 or 24 bits
    PNGIO_CANT_CREATE = 3,    // errno says why, as for a write error
    PNGIO_NO_MEMORY = 4,
    PNGIO_NO_LIBPNG = 5,      // libpng's structures could not be made
    PNGIO_WRITE_ERROR = 6,    // the file was not written whole (libpng's error, a full disk)
};

// dib: the header followed by its palette. Keeps the colour model: 1, 4
// and 8 bits as palette images, 24 bits as RGB.
int PNGIO_WriteDIB(const uint8_t* dib, const uint8_t* pixels, const char* path);

// 8-bit RGBA: palette indexes from low to high, or (24 bits) pixels whose
// red, green and blue each lie between those of low and high (read as
// 0x00BBGGRR), become transparent.
int PNGIO_WriteDIBAlpha(const uint8_t* dib, const uint8_t* pixels, uint32_t low, uint32_t high, const char* path);
