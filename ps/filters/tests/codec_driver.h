// Drives a codec over its whole input in chosen input and output window
// sizes, as a filter's refills would.
#pragma once

#include "ps/filters/codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellix::ps::testing {

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

template <typename Decoder>
std::vector<uint8_t> run_decoder(Decoder& decoder, const std::vector<uint8_t>& in,
                                 std::size_t in_window = 1 << 20, std::size_t out_window = 256) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(out_window);
    std::size_t pos = 0;
    for (int stalls = 0; stalls < 3;) {
        std::size_t n = std::min(in_window, in.size() - pos);
        bool source_ended = pos + n == in.size();
        CodecStep step = decoder.decode({in.data() + pos, n}, buffer, source_ended);
        pos += step.consumed;
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(step.produced));
        if (step.ended)
            return out;
        // A codec may take a call to notice the end, never several.
        stalls = step.consumed == 0 && step.produced == 0 && source_ended ? stalls + 1 : 0;
    }
    ADD_FAILURE() << "the codec stopped making progress before its data ended";
    return out;
}

// The same input decoded in one go and in one-byte windows must agree.
template <typename MakeDecoder>
void expect_window_independent(MakeDecoder make, const std::vector<uint8_t>& in) {
    auto whole = make();
    auto tiny = make();
    EXPECT_EQ(run_decoder(*whole, in), run_decoder(*tiny, in, 1, 1));
}

}  // namespace pellix::ps::testing
