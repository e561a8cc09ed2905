/*
 * Finds the pixel size of a picture from the start of its file, without decoding any pixels.
 * Picture_HeaderSize reads up to 512 bytes, picks the format by its magic and takes the sides from
 * fixed offsets, each guarded by the number of bytes really read. PNM text goes on to pnm_size;
 * JPEG goes to jpeg_size, which keeps reading the file because its frame header has no fixed
 * place. The outputs mean something only after a true result.
 */
#include "graphics/picture_header.h"

#include <cctype>
#include <cstring>

namespace {

uint32_t big_endian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

uint32_t little_endian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool read_at(FILE* file, long offset, uint8_t* out, size_t n) {
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(out, 1, n, file) == n;
}

// JPEG: the markers from SOI on, each with its length, up to the first
// start of frame (SOF0-SOF15 but DHT, JPG and DAC): height, then width.
bool jpeg_size(FILE* file, int64_t* width, int64_t* height) {
    long at = 2;
    // The cap bounds the walk through a file that never reaches a frame header; each fill byte
    // uses up a round too.
    for (int markers = 0; markers < 1000; ++markers) {
        uint8_t head[4];
        if (!read_at(file, at, head, 4) || head[0] != 0xFF) return false;
        const uint8_t marker = head[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const uint32_t length = big_endian(head + 2, 2);
        // The length includes its own two bytes, so a smaller value cannot be right.
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // The first byte is the sample precision, so the sides start at the second.
            uint8_t frame[5];
            if (!read_at(file, at + 4, frame, 5)) return false;
            *height = big_endian(frame + 1, 2);
            *width = big_endian(frame + 3, 2);
            return true;
        }
        // The marker's two bytes are not part of the length: a length of 16 moves on by 18.
        at += 2 + static_cast<long>(length);
    }
    return false;
}

// PNM: the magic, then width and height as decimal text between blanks
// and comments.
bool pnm_size(const uint8_t* head, size_t n, int64_t* width, int64_t* height) {
    size_t i = 2;
    int64_t values[2];
    for (int64_t& value : values) {
        while (i < n && (std::isspace(head[i]) || head[i] == '#')) {
            if (head[i] == '#')
                while (i < n && head[i] != '\n') ++i;
            else
                ++i;
        }
        if (i >= n || !std::isdigit(head[i])) return false;
        value = 0;
        while (i < n && std::isdigit(head[i]) && value < (int64_t{1} << 40)) value = value * 10 + (head[i++] - '0');
    }
    *width = values[0];
    *height = values[1];
    return true;
}

}  // namespace

bool Picture_HeaderSize(FILE* file, int64_t* width, int64_t* height) {
    uint8_t head[512] = {};
    // The position on entry does not matter, but it is moved and not put back.
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
    const size_t n = std::fread(head, 1, sizeof head, file);
    // The sides follow 8 bytes of signature, 4 of chunk length and 4 of chunk type, hence offset
    // 16.
    if (n >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        *width = big_endian(head + 16, 4);
        *height = big_endian(head + 20, 4);
        return true;
    }
    if (n >= 4 && head[0] == 0xFF && head[1] == 0xD8) return jpeg_size(file, width, height);
    if (n >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        *width = little_endian(head + 6, 2);
        *height = little_endian(head + 8, 2);
        return true;
    }
    if (n >= 26 && head[0] == 'B' && head[1] == 'M') {
        // A BITMAPCOREHEADER (12 bytes) has 16-bit sides; the later ones
        // 32-bit, the height negative for rows stored top first.
        if (little_endian(head + 14, 4) == 12) {
            *width = little_endian(head + 18, 2);
            *height = little_endian(head + 20, 2);
        } else {
            *width = static_cast<int32_t>(little_endian(head + 18, 4));
            // Widened to 64 bits before the sign is changed, so -2147483648 becomes 2147483648
            // without overflow.
            const int64_t rows = static_cast<int32_t>(little_endian(head + 22, 4));
            *height = rows < 0 ? -rows : rows;
        }
        return true;
    }
    if (n >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return pnm_size(head, n, width, height);
    return false;
}
