#include "ps/filters/pfb_decode.h"

#include <algorithm>

namespace pellix::ps {

CodecStep PfbDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                             bool source_ended) {
    static const char kHex[] = "0123456789ABCDEF";
    CodecStep step;
    auto emit = [&](uint8_t byte) {
        if (step.produced < out.size())
            out[step.produced++] = byte;
        else
            pending_.push_back(byte);
    };
    while (pending_pos_ < pending_.size() && step.produced < out.size())
        out[step.produced++] = pending_[pending_pos_++];
    if (pending_pos_ == pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
    }

    while (pending_.empty() && step.produced < out.size() && step.consumed < in.size() &&
           state_ != State::Ended) {
        // A binary segment's bytes become their digit pairs a run at a
        // time (a font's charstrings are most of the file); a byte whose
        // pair does not fit whole goes the byte-by-byte way below.
        if (state_ == State::Binary) {
            const std::size_t run = std::min<std::size_t>(
                {length_, in.size() - step.consumed, (out.size() - step.produced) / 2});
            for (std::size_t i = 0; i < run; ++i) {
                const uint8_t byte = in[step.consumed + i];
                out[step.produced++] = static_cast<uint8_t>(kHex[byte >> 4]);
                out[step.produced++] = static_cast<uint8_t>(kHex[byte & 15]);
            }
            step.consumed += run;
            length_ -= static_cast<uint32_t>(run);
            if (length_ == 0)
                state_ = State::SegmentMark;
            if (run > 0)
                continue;
        }
        uint8_t byte = in[step.consumed++];
        switch (state_) {
        case State::Start:
            // The first byte decides: 128 starts a PFB segment, anything else
            // is PFA text and is delivered itself.
            if (byte == 128) {
                state_ = State::SegmentType;
            } else {
                state_ = State::Plain;
                emit(byte);
            }
            break;
        case State::SegmentMark:
            if (byte == 128) {
                state_ = State::SegmentType;
            } else {
                messages_("Strange PFb record ...");
                state_ = State::Plain;
                emit(byte);
            }
            break;
        case State::SegmentType:
            type_ = byte;
            if (type_ == 3) {
                state_ = State::Ended;
            } else if (type_ == 1 || type_ == 2) {
                state_ = State::Length;
                length_ = 0;
                length_bytes_ = 0;
            } else {
                messages_("Strange PFB/PFA record type ");
                state_ = State::Plain;
            }
            break;
        case State::Length:
            length_ |= uint32_t(byte) << (8 * length_bytes_);
            if (++length_bytes_ == 4)
                state_ = length_ == 0 ? State::SegmentMark : (type_ == 1 ? State::Text : State::Binary);
            break;
        case State::Text:
            emit(byte == '\r' ? '\n' : byte);
            if (--length_ == 0)
                state_ = State::SegmentMark;
            break;
        case State::Binary:
            emit(static_cast<uint8_t>(kHex[byte >> 4]));
            emit(static_cast<uint8_t>(kHex[byte & 15]));
            if (--length_ == 0)
                state_ = State::SegmentMark;
            break;
        case State::Plain:
            emit(byte);
            break;
        case State::Ended:
            break;
        }
    }
    if (source_ended && step.consumed == in.size())
        state_ = State::Ended;
    step.ended = state_ == State::Ended && pending_.empty();
    return step;
}

}  // namespace pellix::ps
