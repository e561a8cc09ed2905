// ASCII hexadecimal decoding: pairs of digits give bytes, white space is
// skipped, '>' ends the data and a lone last digit is completed with 0.
#pragma once

#include "ps/filters/codec.h"

namespace pellix::ps {

class AsciiHexDecoder {
public:
    explicit AsciiHexDecoder(CodecMessages messages) : messages_(std::move(messages)) {}
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    CodecMessages messages_;
    int high_ = -1;  // the first digit of a pair, or -1
    bool closing_ = false;  // '>' or the source's end was seen
    bool ended_ = false;
};

}  // namespace pellix::ps
