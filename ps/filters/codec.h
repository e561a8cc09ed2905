// The shape shared by the stream codecs behind the filters: each is a
// state machine that takes bytes from an input window and writes bytes to
// an output window, so a filter's refill or flush can drive it with
// whatever its source or target holds, in any chunking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace pellix::ps {

struct CodecStep {
    std::size_t consumed = 0;  // input bytes used
    std::size_t produced = 0;  // output bytes written
    bool ended = false;        // the data has ended (EOD seen or an error)
};

// Receives the text of each problem a codec finds in its data.
using CodecMessages = std::function<void(const std::string&)>;

}  // namespace pellix::ps
