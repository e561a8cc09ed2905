// Turns a Type 1 font in PFB form (segments of text and binary data) into
// the PFA text form; PFA text passes through unchanged.
#pragma once

#include "ps/filters/codec.h"

#include <vector>

namespace pellix::ps {

class PfbDecoder {
public:
    explicit PfbDecoder(CodecMessages messages) : messages_(std::move(messages)) {}
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    enum class State { Start, SegmentMark, SegmentType, Length, Text, Binary, Plain, Ended };

    CodecMessages messages_;
    State state_ = State::Start;
    int type_ = 0;
    uint32_t length_ = 0;
    int length_bytes_ = 0;
    std::vector<uint8_t> pending_;  // output that did not fit yet
    std::size_t pending_pos_ = 0;
};

}  // namespace pellix::ps
