// SubFileDecode: passes on part of its source, up to a byte count or up to
// an end-of-data string (EODString), as the PostScript filter defines:
//   no string, count 0: everything;   no string, count n: exactly n bytes;
//   string, count 0: everything before the first occurrence, which is eaten;
//   string, count n: everything up to and including the n-th occurrence.
#pragma once

#include "ps/filters/codec.h"

#include <string>
#include <vector>

namespace pellix::ps {

class SubFileDecoder {
public:
    SubFileDecoder(long count, std::string eod);
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    void emit(uint8_t byte, std::span<uint8_t> out, std::size_t& produced);

    long count_;
    std::string eod_;
    std::vector<int> fallback_;  // longest proper border of each prefix of eod_
    int matched_ = 0;            // bytes of eod_ matched and held back
    long seen_ = 0;              // occurrences found, or bytes passed without a string
    std::vector<uint8_t> pending_;
    std::size_t pending_pos_ = 0;
    bool ended_ = false;
};

}  // namespace pellix::ps
