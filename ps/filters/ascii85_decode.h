// ASCII base-85 decoding: groups of five characters '!'..'u' give four
// bytes, 'z' four zero bytes, "~>" ends the data.
#pragma once

#include "ps/filters/codec.h"

namespace pellix::ps {

class Ascii85Decoder {
public:
    explicit Ascii85Decoder(CodecMessages messages) : messages_(std::move(messages)) {}

    // `source_ended`: no input follows the window (the source is at its end).
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    bool fast_group(std::span<const uint8_t> in, std::span<uint8_t> out, CodecStep& step);
    bool look_ahead_end(std::span<const uint8_t> in, CodecStep& step);
    void flush_final_group();
    std::size_t drain(std::span<uint8_t> out);

    CodecMessages messages_;
    uint32_t value_ = 0;
    int digits_ = 0;
    bool tilde_ = false;   // a '~' waits for its '>'
    bool ended_ = false;
    uint8_t pending_[4] = {};
    int pending_count_ = 0;
    int pending_start_ = 0;
};

}  // namespace pellix::ps
