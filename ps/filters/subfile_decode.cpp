#include "ps/filters/subfile_decode.h"

namespace pellix::ps {

SubFileDecoder::SubFileDecoder(long count, std::string eod)
    : count_(count), eod_(std::move(eod)), fallback_(eod_.size() + 1, 0) {
    // A failed partial match resumes at the longest suffix of what was
    // matched that is still a prefix of the string.
    for (std::size_t i = 1, k = 0; i < eod_.size(); ++i) {
        while (k > 0 && eod_[i] != eod_[k])
            k = std::size_t(fallback_[k]);
        if (eod_[i] == eod_[k])
            ++k;
        fallback_[i + 1] = int(k);
    }
}

void SubFileDecoder::emit(uint8_t byte, std::span<uint8_t> out, std::size_t& produced) {
    if (pending_.empty() && produced < out.size())
        out[produced++] = byte;
    else
        pending_.push_back(byte);
}

CodecStep SubFileDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 bool source_ended) {
    CodecStep step;
    while (pending_pos_ < pending_.size() && step.produced < out.size())
        out[step.produced++] = pending_[pending_pos_++];
    if (pending_pos_ == pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
    }

    while (!ended_ && pending_.empty() && step.produced < out.size() && step.consumed < in.size()) {
        uint8_t byte = in[step.consumed++];
        if (eod_.empty()) {
            out[step.produced++] = byte;
            if (count_ > 0 && ++seen_ == count_)
                ended_ = true;
            continue;
        }
        while (matched_ > 0 && uint8_t(eod_[std::size_t(matched_)]) != byte) {
            // Release the held bytes that can no longer start a match.
            int keep = fallback_[std::size_t(matched_)];
            for (int i = 0; i < matched_ - keep; ++i)
                emit(uint8_t(eod_[std::size_t(i)]), out, step.produced);
            matched_ = keep;
        }
        if (uint8_t(eod_[std::size_t(matched_)]) == byte) {
            if (++matched_ == int(eod_.size())) {
                matched_ = 0;
                if (count_ == 0) {
                    ended_ = true;
                } else {
                    for (char c : eod_)
                        emit(uint8_t(c), out, step.produced);
                    if (++seen_ == count_)
                        ended_ = true;
                }
            }
        } else {
            emit(byte, out, step.produced);
        }
    }
    if (!ended_ && source_ended && step.consumed == in.size()) {
        // The source ended inside a partial match: those bytes are data.
        for (int i = 0; i < matched_; ++i)
            emit(uint8_t(eod_[std::size_t(i)]), out, step.produced);
        matched_ = 0;
        ended_ = true;
    }
    step.ended = ended_ && pending_.empty();
    return step;
}

}  // namespace pellix::ps
