#include "ps/filters/lzw_decode.h"

#include <cstdio>

namespace pellix::ps {

LzwDecoder::LzwDecoder(CodecMessages messages)
    : messages_(std::move(messages)),
      prefix_(kTableSize),
      suffix_(kTableSize),
      first_(kTableSize),
      length_(kTableSize) {
    for (int i = 0; i < 256; ++i) {
        suffix_[i] = first_[i] = static_cast<uint8_t>(i);
        length_[i] = 1;
    }
    reset_table();
}

void LzwDecoder::reset_table() {
    next_ = 258;
    width_ = 9;
    previous_ = -1;
}

void LzwDecoder::fail(const std::string& text) {
    messages_("LZWDecode ERROR: " + text);
    ended_ = true;
}

// Adds the entry for `code` (if any); the caller writes its bytes out.
bool LzwDecoder::take_code(int code) {
    char text[96];
    if (code == kEnd)
        return false;
    if (previous_ < 0) {
        // The first code after a clear names a single byte.
        if (code >= next_) {
            std::snprintf(text, sizeof text, " Codes: Cur=%d, Old=%d, Next=%d", code, previous_, next_);
            fail(text);
            return false;
        }
    } else {
        if (next_ >= kTableSize) {
            fail("string table overfull.");
            return false;
        }
        if (code > next_) {
            std::snprintf(text, sizeof text, "Prefix code=%d, out of table=%d.", code, next_);
            fail(text);
            return false;
        }
        // code == next_ is the KwKwK case: the new entry is the previous
        // string followed by its own first byte.
        uint8_t first = code == next_ ? first_[previous_] : first_[code];
        prefix_[next_] = static_cast<uint16_t>(previous_);
        suffix_[next_] = first;
        first_[next_] = first_[previous_];
        length_[next_] = static_cast<uint16_t>(length_[previous_] + 1);
        ++next_;
        // Early change: widen once the table is one short of the width's limit.
        if (next_ + 1 >= (1 << width_) && width_ < 12)
            ++width_;
    }
    previous_ = code;
    return true;
}

// The string of `code`, written back to front: straight into the output
// when it fits (the common case), else queued.
void LzwDecoder::emit(int code, std::span<uint8_t> out, std::size_t& produced) {
    std::size_t n = length_[code];
    uint8_t* to = out.size() - produced >= n ? out.data() + produced : nullptr;
    if (to) {
        produced += n;
    } else {
        pending_.resize(n);
        pending_pos_ = 0;
        to = pending_.data();
    }
    for (int c = code; n-- > 0; c = prefix_[c])
        to[n] = suffix_[c];
}

CodecStep LzwDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                             bool source_ended) {
    CodecStep step;
    // The bit reservoir in locals: stores through the output bytes could
    // alias the members, which would cost a load and a store per code.
    uint32_t bits = bits_;
    int bit_count = bit_count_;
    while (step.produced < out.size()) {
        if (pending_pos_ < pending_.size()) {
            std::size_t n = std::min(pending_.size() - pending_pos_, out.size() - step.produced);
            std::copy_n(pending_.begin() + std::ptrdiff_t(pending_pos_), n, out.begin() + std::ptrdiff_t(step.produced));
            pending_pos_ += n;
            step.produced += n;
            continue;
        }
        if (ended_)
            break;
        const int width = width_;
        while (bit_count < width && step.consumed < in.size()) {
            bits = (bits << 8) | in[step.consumed++];
            bit_count += 8;
        }
        if (bit_count < width) {
            if (source_ended && step.consumed == in.size())
                ended_ = true;  // a source without the end code ends the data
            break;
        }
        int code = static_cast<int>((bits >> (bit_count - width)) & ((1u << width) - 1));
        bit_count -= width;
        bits &= (1u << bit_count) - 1;
        if (code == kClear) {
            reset_table();
            continue;
        }
        if (!take_code(code)) {
            ended_ = true;
            continue;
        }
        emit(code, out, step.produced);
    }
    bits_ = bits;
    bit_count_ = bit_count;
    step.ended = ended_ && pending_pos_ >= pending_.size();
    return step;
}

}  // namespace pellix::ps
