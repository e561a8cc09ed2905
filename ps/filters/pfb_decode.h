// Turns a Type 1 font in PFB form (segments of text and binary data) into
// the PFA text form; PFA text passes through unchanged. With binary kept,
// the binary segments pass as they are (the eexec section as binary
// cipher), sparing the digit pairs a font's reader would only turn back
// into bytes; a section whose first bytes eexec would not take for binary
// (a blank or control byte first, or four hexadecimal digits) comes out as
// digit pairs all the same, so that eexec always reads it as it was meant.
#pragma once

#include "ps/filters/codec.h"

#include <vector>

namespace pellix::ps {

class PfbDecoder {
public:
    explicit PfbDecoder(CodecMessages messages, bool keep_binary = false)
        : messages_(std::move(messages)), keep_binary_(keep_binary) {}
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    enum class State { Start, SegmentMark, SegmentType, Length, Text, BinaryHead, Binary, Plain, Ended };

    CodecMessages messages_;
    const bool keep_binary_;
    bool as_hex_ = true;              // the current binary section's form
    bool after_binary_ = false;       // the segment before was binary
    std::vector<uint8_t> head_;       // a binary section's first bytes
    State state_ = State::Start;
    int type_ = 0;
    uint32_t length_ = 0;
    int length_bytes_ = 0;
    std::vector<uint8_t> pending_;  // output that did not fit yet
    std::size_t pending_pos_ = 0;
};

}  // namespace pellix::ps
