/*
 * Runs a cipher whose 16-bit key advances with each enciphered byte, so deciphering stays in step
 * only when it meets the same bytes in the same order. The two classes keep the key between calls,
 * which lets data arrive in pieces; the in-place function returns it for the caller to pass on.
 */
#include "ps/filters/eexec.h"

#include "ps/filters/hex_digit.h"

namespace pellix::ps {
namespace {

uint8_t decipher(uint8_t c, uint16_t& r) {
    uint8_t p = static_cast<uint8_t>(c ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    return p;
}

}  // namespace

void EexecEncoder::encode(std::span<uint8_t> data) {
    for (uint8_t& p : data) {
        uint8_t c = static_cast<uint8_t>(p ^ (r_ >> 8));
        r_ = static_cast<uint16_t>((c + r_) * 52845u + 22719u);
        p = c;
    }
}

CodecStep EexecHexDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                  bool source_ended) {
    CodecStep step;
    while (step.consumed < in.size() && step.produced < out.size()) {
        // Two digits side by side, as most of the text is, make a byte at
        // once; anything else goes digit by digit below.
        if (high_ < 0 && step.consumed + 1 < in.size()) {
            const int high = hex_digit_value(in[step.consumed]), low = hex_digit_value(in[step.consumed + 1]);
            // A non-digit is -1, all bits set, so one sign test on the OR covers both characters.
            if ((high | low) >= 0) {
                out[step.produced++] = decipher(static_cast<uint8_t>(high << 4 | low), r_);
                step.consumed += 2;
                continue;
            }
        }
        int d = hex_digit_value(in[step.consumed++]);
        if (d < 0)
            continue;
        if (high_ < 0) {
            high_ = d;
            continue;
        }
        out[step.produced++] = decipher(static_cast<uint8_t>(high_ << 4 | d), r_);
        high_ = -1;
    }
    // A lone digit still held in high_ at the end yields no byte.
    step.ended = source_ended && step.consumed == in.size();
    return step;
}

uint16_t eexec_decrypt_in_place(std::span<uint8_t> data, uint16_t key) {
    uint16_t r = key;
    for (uint8_t& c : data)
        c = decipher(c, r);
    return r;
}

}  // namespace pellix::ps
