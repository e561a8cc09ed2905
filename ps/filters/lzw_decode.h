// LZW decoding as the PostScript and TIFF filters define it: codes packed
// most significant bit first, 256 clears the table, 257 ends the data, code
// widths 9 to 12 bits growing one code early.
#pragma once

#include "ps/filters/codec.h"

#include <vector>

namespace pellix::ps {

class LzwDecoder {
public:
    explicit LzwDecoder(CodecMessages messages);
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;
    static constexpr int kTableSize = 4096;

    void reset_table();
    bool take_code(int code);  // false: the data ends
    void emit(int code, std::span<uint8_t> out, std::size_t& produced);
    void fail(const std::string& text);

    CodecMessages messages_;
    // Entry i is prefix_[i] followed by suffix_[i]; first_[i] is its first
    // byte and length_[i] its length.
    std::vector<uint16_t> prefix_;
    std::vector<uint8_t> suffix_;
    std::vector<uint8_t> first_;
    std::vector<uint16_t> length_;
    int next_ = 258;
    int width_ = 9;
    int previous_ = -1;

    uint32_t bits_ = 0;
    int bit_count_ = 0;

    std::vector<uint8_t> pending_;  // the current string, written back to front
    std::size_t pending_pos_ = 0;
    bool ended_ = false;
};

}  // namespace pellix::ps
