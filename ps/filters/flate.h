// Deflate and inflate through zlib, in the codec shape of the filters.
#pragma once

#include "ps/filters/codec.h"

#include <memory>
#include <vector>

namespace pellix::ps {

class FlateDecoder {
public:
    explicit FlateDecoder(CodecMessages messages);
    ~FlateDecoder();
    FlateDecoder(const FlateDecoder&) = delete;
    FlateDecoder& operator=(const FlateDecoder&) = delete;

    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

    struct State;

private:
    std::unique_ptr<State> state_;
};

class FlateEncoder {
public:
    // `level` 0-9 as zlib takes it.
    explicit FlateEncoder(int level, CodecMessages messages);
    ~FlateEncoder();
    FlateEncoder(const FlateEncoder&) = delete;
    FlateEncoder& operator=(const FlateEncoder&) = delete;

    void encode(std::span<const uint8_t> data, std::vector<uint8_t>& out);
    void finish(std::vector<uint8_t>& out);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace pellix::ps
