// Decoding one character packet of a PK font (the published packed-raster
// font format of TeX) into a bitmap: rows of ceil(width / 8) bytes, most
// significant bit first, 1 for a black pixel.
//
// The decoder reads only the bytes it is given and writes only inside the
// raster it allocates: a damaged packet yields a damaged glyph and
// messages, never a read or write outside those bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Rasters larger than this are refused; a real glyph at any resolution a
// previewer or printer uses is far smaller, and a damaged 32-bit width and
// height must not size an allocation.
constexpr size_t PK_MAX_RASTER_BYTES = 16u << 20;

struct PK_Glyph {
    int flag = 0;
    int dyn_f = 0;
    uint32_t packet_length = 0;
    // Offset (from the start of the decoded data) of the first byte after
    // the packet, as its length field tells (it counts the bytes after the
    // character code); a walker over a PK file steps
    // on from there. It may lie beyond the data of a damaged file.
    uint64_t packet_end = 0;
    uint32_t code = 0;
    int32_t tfm_width = 0;
    int32_t dx = 0;           // escapement, 1/65536 pixel
    int32_t dy = 0;
    uint32_t width = 0;       // pixels
    uint32_t height = 0;
    int32_t hoff = 0;
    int32_t voff = 0;
    uint32_t row_bytes = 0;
    std::vector<uint8_t> raster;  // height * row_bytes bytes

    bool pixel(uint32_t x, uint32_t y) const
    {
        return raster[y * row_bytes + x / 8] & (0x80 >> (x % 8));
    }
};

// A source of bytes pulled one at a time, such as a file positioned at a
// packet: the decoder reads no byte beyond the end of the packet's raster.
struct PK_Input {
    int (*next_byte)(void* context);  // the next byte, or -1 at the end
    void* context;
};

// Decodes the packet that starts at the input's next byte (PK commands
// xxx, yyy and no-op before its flag byte are skipped). Messages go to
// DVI_Message. Returns the number of bytes read, or 0 when no packet could
// be found (end of the data before the flag byte, or an unusable raster
// size).
size_t PK_Decode_Glyph(const PK_Input& input, PK_Glyph* glyph);
// The same over the bytes data[0..size).
size_t PK_Decode_Glyph(const uint8_t* data, size_t size, PK_Glyph* glyph);
