/*
 * Turns pairs of hex digits into bytes over windows of any size. An unpaired digit stays in high_
 * between calls, and closing_ lets a later call finish when that digit's byte found no room at the
 * end.
 */
#include "ps/filters/asciihex_decode.h"

#include "ps/filters/hex_digit.h"

namespace pellix::ps {

CodecStep AsciiHexDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                  bool source_ended) {
    CodecStep step;
    // After the end mark only a lone digit may still wait for room.
    auto finish = [&] {
        closing_ = true;
        if (high_ >= 0 && step.produced < out.size()) {
            // A lone '7' before the end gives 0x70.
            out[step.produced++] = static_cast<uint8_t>(high_ << 4);
            high_ = -1;
        }
        ended_ = high_ < 0;
    };
    if (ended_ || closing_) {
        finish();
        step.ended = ended_;
        return step;
    }
    // A full output also stops the loop, leaving a following '>' unread for the next call.
    while (step.consumed < in.size() && step.produced < out.size()) {
        uint8_t c = in[step.consumed++];
        if (c <= 32)
            continue;
        if (c == '>') {
            finish();
            step.ended = ended_;
            return step;
        }
        int d = hex_digit_value(c);
        if (d < 0) {
            messages_("ASCIIHeXDecode Warning: ioerror");
            // The waiting digit is dropped here, not completed with 0.
            high_ = -1;
            ended_ = step.ended = true;
            return step;
        }
        if (high_ < 0) {
            high_ = d;
        } else {
            out[step.produced++] = static_cast<uint8_t>(high_ << 4 | d);
            high_ = -1;
        }
    }
    if (source_ended && step.consumed == in.size())
        finish();
    step.ended = ended_;
    return step;
}

}  // namespace pellix::ps
