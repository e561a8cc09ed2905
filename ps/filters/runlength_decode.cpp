/*
 * Expands runs with a small state machine that can stop at any byte of input or output. Each turn
 * of the loop first serves an open literal or repeat and reads a new length byte when neither is
 * left. The counters are members, so a run continues in the next call.
 */
#include "ps/filters/runlength_decode.h"

#include <algorithm>
#include <cstring>

namespace pellix::ps {

CodecStep RunLengthDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                   bool source_ended) {
    CodecStep step;
    while (!ended_ && step.produced < out.size()) {
        if (literal_left_ > 0) {
            std::size_t n = std::min({std::size_t(literal_left_), in.size() - step.consumed,
                                      out.size() - step.produced});
            // The output has room here, so the input has run dry and the rest of the literal
            // waits.
            if (n == 0)
                break;
            std::memcpy(&out[step.produced], &in[step.consumed], n);
            step.consumed += n;
            step.produced += n;
            literal_left_ -= int(n);
            continue;
        }
        if (repeat_left_ > 0) {
            // The byte to repeat may arrive a call later than its length.
            if (!repeat_known_) {
                if (step.consumed == in.size())
                    break;
                repeat_byte_ = in[step.consumed++];
                repeat_known_ = true;
            }
            std::size_t n = std::min(std::size_t(repeat_left_), out.size() - step.produced);
            std::memset(&out[step.produced], repeat_byte_, n);
            step.produced += n;
            repeat_left_ -= int(n);
            continue;
        }
        if (step.consumed == in.size())
            break;
        uint8_t length = in[step.consumed++];
        if (length < 128) {
            literal_left_ = length + 1;
        } else if (length > 128) {
            // A length byte of 254 gives 257 - 254 = 3 copies.
            repeat_left_ = 257 - length;
            repeat_known_ = false;
        } else {
            ended_ = true;
        }
    }
    // A source that ends without the 128 mark ends the data too; a run cut
    // short delivers what it had. Only a known repeat may still wait for room.
    if (source_ended && step.consumed == in.size() && !(repeat_left_ > 0 && repeat_known_)) {
        // Dropping the open counts gives up a literal or repeat whose bytes will not come.
        literal_left_ = repeat_left_ = 0;
        ended_ = true;
    }
    step.ended = ended_;
    return step;
}

}  // namespace pellix::ps
