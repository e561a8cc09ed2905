#include "ps/filters/ascii85_decode.h"

namespace pellix::ps {

std::size_t Ascii85Decoder::drain(std::span<uint8_t> out) {
    std::size_t n = 0;
    while (pending_count_ > 0 && n < out.size()) {
        out[n++] = pending_[pending_start_++];
        --pending_count_;
    }
    return n;
}

// A final group of n digits (2..4) stands for n - 1 bytes: the missing
// digits count as 'u' (84), which is what adding 85^(5-n) - 1 does.
void Ascii85Decoder::flush_final_group() {
    if (digits_ >= 2) {
        uint64_t v = value_;
        for (int i = digits_; i < 5; ++i)
            v = v * 85 + 84;
        for (int i = 0; i < digits_ - 1; ++i)
            pending_[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        pending_start_ = 0;
        pending_count_ = digits_ - 1;
    }
    digits_ = 0;
    value_ = 0;
}

// Whole groups of five digits go straight to the output; everything else
// (white space, 'z', the end, errors, a short window) takes the byte loop.
bool Ascii85Decoder::fast_group(std::span<const uint8_t> in, std::span<uint8_t> out, CodecStep& step) {
    if (in.size() - step.consumed < 5 || out.size() - step.produced < 4)
        return false;
    const uint8_t* p = in.data() + step.consumed;
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        if (p[i] < '!' || p[i] > 'u')
            return false;
        v = v * 85 + uint32_t(p[i] - '!');
    }
    uint8_t* q = out.data() + step.produced;
    q[0] = static_cast<uint8_t>(v >> 24);
    q[1] = static_cast<uint8_t>(v >> 16);
    q[2] = static_cast<uint8_t>(v >> 8);
    q[3] = static_cast<uint8_t>(v);
    step.consumed += 5;
    step.produced += 4;
    return true;
}

// With less than a group's room left in the output, the end of the data
// is looked for at once, so that a reader that stops here still sees it:
// "~>" ends the data; '~' and any other byte is an invalid end, and that
// byte stays unread.
bool Ascii85Decoder::look_ahead_end(std::span<const uint8_t> in, CodecStep& step) {
    std::size_t i = step.consumed;
    while (i < in.size() && in[i] <= 32)
        ++i;
    if (i + 1 >= in.size() || in[i] != '~')
        return false;
    if (in[i + 1] == '>') {
        step.consumed = i + 2;
    } else {
        messages_("ASCII85Decode ERROR: Invalid EOD");
        step.consumed = i + 1;
    }
    flush_final_group();
    ended_ = true;
    return true;
}

CodecStep Ascii85Decoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 bool source_ended) {
    CodecStep step;
    step.produced = drain(out);
    if (ended_) {
        step.ended = pending_count_ == 0;
        return step;
    }
    while (step.consumed < in.size() && pending_count_ == 0) {
        if (!tilde_ && out.size() - step.produced < 4 && look_ahead_end(in, step))
            break;
        if (digits_ == 0 && !tilde_ && fast_group(in, out, step))
            continue;
        uint8_t c = in[step.consumed++];
        if (tilde_) {
            tilde_ = false;
            if (c != '>')
                messages_("ASCII85Decode ERROR: Invalid end of data");
            flush_final_group();
            ended_ = true;
            break;
        }
        if (c <= 32)
            continue;
        if (c == '~') {
            tilde_ = true;
            continue;
        }
        if (c == 'z' && digits_ == 0) {
            pending_[0] = pending_[1] = pending_[2] = pending_[3] = 0;
            pending_start_ = 0;
            pending_count_ = 4;
        } else if (c >= '!' && c <= 'u') {
            // Five digits can exceed 32 bits only with invalid input ("uuuuu"),
            // which wraps as it would in any 32-bit decoder.
            value_ = value_ * 85 + uint32_t(c - '!');
            if (++digits_ == 5) {
                for (int i = 0; i < 4; ++i)
                    pending_[i] = static_cast<uint8_t>(value_ >> (24 - 8 * i));
                pending_start_ = 0;
                pending_count_ = 4;
                digits_ = 0;
                value_ = 0;
            }
        } else {
            messages_(std::string("ASCII85Decode ERROR: Invalid data in input streem: ") +
                      static_cast<char>(c));
            ended_ = true;
            digits_ = 0;
            break;
        }
        step.produced += drain(out.subspan(step.produced));
    }
    if (!ended_ && source_ended && step.consumed == in.size()) {
        // The source ended without "~>": what was read still counts.
        flush_final_group();
        ended_ = true;
    }
    step.produced += drain(out.subspan(step.produced));
    step.ended = ended_ && pending_count_ == 0;
    return step;
}

}  // namespace pellix::ps
