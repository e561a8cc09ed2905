#include "ps/filters/subfile_decode.h"

#include <algorithm>
#include <cstring>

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
        // Outside a partial match, the bytes up to the next one that could
        // begin the string (or up to the count) are data as they stand:
        // copied a run at a time, as a font's whole eexec section passes here.
        if (matched_ == 0) {
            const uint8_t* from = in.data() + step.consumed;
            std::size_t run = std::min(in.size() - step.consumed, out.size() - step.produced);
            if (!eod_.empty()) {
                const void* next = std::memchr(from, static_cast<unsigned char>(eod_[0]), run);
                if (next)
                    run = std::size_t(static_cast<const uint8_t*>(next) - from);
            } else if (count_ > 0) {
                run = std::min(run, std::size_t(count_ - seen_));
            }
            if (run > 0) {
                std::memcpy(out.data() + step.produced, from, run);
                step.produced += run;
                step.consumed += run;
                if (eod_.empty() && count_ > 0 && (seen_ += long(run)) == count_)
                    ended_ = true;
                continue;
            }
        }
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
