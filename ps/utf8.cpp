/*
 * Converts text between UTF-8 and 16-bit units in one pass each way, into buffers the caller
 * supplies. Both directions hold back room for the terminator while they write, so the output is
 * ended even when it is cut short; a capacity of zero or less writes nothing at all.
 */
#include "ps/utf8.h"

namespace {

int trailing_bytes(unsigned char lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// What the lead byte of a sequence of n trailing bytes adds beyond the
// code point, so that the sum of the raw bytes less it gives the point.
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};

}  // namespace

int UTF8_ToUnicode(const unsigned char* bytes, int length, uint16_t* out, int capacity) {
    if (capacity <= 0) return 0;
    int written = 0, i = 0;
    while (i < length && written < capacity - 1) {
        int extra = trailing_bytes(bytes[i]);
        // A sequence cut off by the end falls back to its lead byte alone, so E2 as the last byte
        // gives the unit 0x00E2.
        if (i + extra >= length) extra = 0;
        uint32_t code = 0;
        for (int k = 0; k <= extra; ++k) code = (code << 6) + bytes[i + k];
        // For example E2 82 AC sums to 0xE412C, and less 0xE2080 that gives 0x20AC.
        code -= kOffsets[extra];
        i += extra + 1;
        out[written++] = static_cast<uint16_t>(code);
    }
    out[written] = 0;
    return written;
}

int UTF8_FromUnicode(const uint16_t* units, int n, char* out, int capacity) {
    if (capacity <= 0) return 0;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t u = units[i];
        int need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // The extra 1 is the NUL: with capacity 4 a three-byte unit still fits, with capacity 3 it
        // ends the loop.
        if (written + need + 1 > capacity) break;
        if (need == 1) {
            out[written] = static_cast<char>(u);
        } else if (need == 2) {
            out[written] = static_cast<char>(0xC0 | (u >> 6));
            out[written + 1] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out[written] = static_cast<char>(0xE0 | (u >> 12));
            out[written + 1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[written + 2] = static_cast<char>(0x80 | (u & 0x3F));
        }
        written += need;
    }
    out[written] = '\0';
    return written;
}
