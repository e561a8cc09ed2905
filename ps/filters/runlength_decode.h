// Run-length decoding: a length byte n of 0-127 copies the next n + 1
// bytes, 129-255 repeats the next byte 257 - n times, 128 ends the data.
#pragma once

#include "ps/filters/codec.h"

namespace pellix::ps {

class RunLengthDecoder {
public:
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    int literal_left_ = 0;   // bytes still to copy
    int repeat_left_ = 0;    // times still to write repeat_byte_
    bool repeat_known_ = false;
    uint8_t repeat_byte_ = 0;
    bool ended_ = false;
};

}  // namespace pellix::ps
