/*
 * Packs 9-bit codes into bytes, high bits first, carrying up to 7 leftover bits between calls
 * until finish writes them out and resets the encoder for a new stream.
 */
#include "ps/filters/lzw_encode.h"

namespace pellix::ps {

void LzwLiteralEncoder::put_code(int code, std::vector<uint8_t>& out) {
    bits_ = (bits_ << 9) | static_cast<uint32_t>(code);
    bit_count_ += 9;
    while (bit_count_ >= 8) {
        out.push_back(static_cast<uint8_t>(bits_ >> (bit_count_ - 8)));
        bit_count_ -= 8;
    }
    bits_ &= (1u << bit_count_) - 1;
}

void LzwLiteralEncoder::encode(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
    for (uint8_t byte : data) {
        // After 252 literals LzwDecoder's next_ is 509, short of the 511 that widens its codes.
        if (since_clear_ < 0 || since_clear_ == kLiteralsPerClear) {
            put_code(256, out);
            since_clear_ = 0;
        }
        put_code(byte, out);
        ++since_clear_;
    }
}

void LzwLiteralEncoder::finish(std::vector<uint8_t>& out) {
    // Empty data still gives codes 256 and 257, the bytes 80 40 40 in hex.
    if (since_clear_ < 0)
        put_code(256, out);
    put_code(257, out);
    if (bit_count_ > 0)
        out.push_back(static_cast<uint8_t>(bits_ << (8 - bit_count_)));
    bits_ = 0;
    bit_count_ = 0;
    since_clear_ = -1;
}

}  // namespace pellix::ps
