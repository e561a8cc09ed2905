#include "ps/filters/pfb_decode.h"

#include <algorithm>
#include <cstring>

namespace pellix::ps {
namespace {

bool is_hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Whether eexec, which skips blanks after its name and reads four hexadecimal
// digits as hexadecimal text, takes a section beginning with head for binary.
bool read_as_binary(const std::vector<uint8_t>& head) {
    return head.size() == 4 && head[0] > ' ' && !std::all_of(head.begin(), head.end(), is_hex_digit);
}

}  // namespace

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
        // A segment's bytes go a run at a time: a text segment's and a
        // binary segment's kept binary copied, a binary segment's made
        // digit pairs (a font's charstrings are most of the file); a byte
        // whose pair does not fit whole goes the byte-by-byte way below.
        if ((state_ == State::Binary && !as_hex_) || state_ == State::Text) {
            const std::size_t run =
                std::min<std::size_t>({length_, in.size() - step.consumed, out.size() - step.produced});
            uint8_t* to = out.data() + step.produced;
            std::memcpy(to, in.data() + step.consumed, run);
            // Text segments end their lines with CR, which PFA text gives as LF.
            if (state_ == State::Text)
                std::replace(to, to + run, uint8_t('\r'), uint8_t('\n'));
            step.produced += run;
            step.consumed += run;
            length_ -= static_cast<uint32_t>(run);
            if (length_ == 0)
                state_ = State::SegmentMark;
            continue;
        }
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
            if (++length_bytes_ == 4) {
                // A section of binary segments in a row takes the form its
                // first bytes decide.
                const bool continues = after_binary_;
                after_binary_ = type_ == 2;
                if (length_ == 0)
                    state_ = State::SegmentMark;
                else if (type_ == 1)
                    state_ = State::Text;
                else if (continues)
                    state_ = State::Binary;
                else if (keep_binary_) {
                    head_.clear();
                    state_ = State::BinaryHead;
                } else
                    state_ = State::Binary;
            }
            break;
        case State::BinaryHead:
            head_.push_back(byte);
            if (--length_ == 0 || head_.size() == 4) {
                as_hex_ = !read_as_binary(head_);
                for (uint8_t b : head_) {
                    if (as_hex_) {
                        emit(static_cast<uint8_t>(kHex[b >> 4]));
                        emit(static_cast<uint8_t>(kHex[b & 15]));
                    } else
                        emit(b);
                }
                state_ = length_ == 0 ? State::SegmentMark : State::Binary;
            }
            break;
        case State::Binary:  // as digit pairs, one of which does not fit
            emit(static_cast<uint8_t>(kHex[byte >> 4]));
            emit(static_cast<uint8_t>(kHex[byte & 15]));
            if (--length_ == 0)
                state_ = State::SegmentMark;
            break;
        case State::Plain:
            emit(byte);
            break;
        case State::Text:  // copied in runs above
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
