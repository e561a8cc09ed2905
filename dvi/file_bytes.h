// Reading a whole small file (a font file) into memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be opened or read, or is longer than
// `max_bytes` (font files are small; a huge one is not a font).
bool Read_File_Bytes(const std::string& path, std::vector<uint8_t>* bytes,
                     size_t max_bytes = 64u << 20);

// Big-endian reads from a byte span with a bounds check: a read past the
// end sets `overrun` and gives 0, so a parser can check once afterwards.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool overrun = false;

    uint32_t unsigned_n(int n)
    {
        if (n < 0 || size - pos < static_cast<size_t>(n) || pos > size) {
            overrun = true;
            pos = size;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 8) | data[pos++];
        return value;
    }
    int32_t signed_n(int n)
    {
        uint32_t value = unsigned_n(n);
        if (n > 0 && n < 4 && (value & (1u << (8 * n - 1))))
            value |= ~0u << (8 * n);
        return static_cast<int32_t>(value);
    }
    size_t remaining() const { return pos < size ? size - pos : 0; }
    bool skip(size_t n)
    {
        if (remaining() < n) {
            overrun = true;
            pos = size;
            return false;
        }
        pos += n;
        return true;
    }
};
