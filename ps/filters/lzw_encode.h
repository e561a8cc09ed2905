// LZW encoding that writes literal codes only: a clear code, one 9-bit code
// per byte, a new clear code before the decoder's table would need 10-bit
// codes, and the end code at close. The result is valid LZW that any
// decoder reads, without compression; it keeps the encoder trivially small.
#pragma once

#include "ps/filters/codec.h"

#include <vector>

namespace pellix::ps {

class LzwLiteralEncoder {
public:
    // Appends the codes for `data` to `out`.
    void encode(std::span<const uint8_t> data, std::vector<uint8_t>& out);
    // Appends the end code and the last partial byte, padded with zeros.
    void finish(std::vector<uint8_t>& out);

private:
    void put_code(int code, std::vector<uint8_t>& out);

    // Literals since the last clear code; the decoder's table grows by one
    // entry per code after the first, and must not reach 510 entries.
    static constexpr int kLiteralsPerClear = 252;
    int since_clear_ = -1;  // -1: no clear code written yet
    uint32_t bits_ = 0;
    int bit_count_ = 0;
};

}  // namespace pellix::ps
