// The code tables of ITU-T T.4 (one-dimensional run lengths, shared by
// T.6) and the two-dimensional mode codes, as lookup tables indexed by the
// next 13 bits of the stream.
#pragma once

#include <cstdint>

namespace pellix::ps::ccitt {

constexpr int kLookAheadBits = 13;

// One entry of a run-length table: a terminating code (run < 64) ends the
// run, a make-up code (run >= 64) is followed by more codes.
struct RunCode {
    uint16_t run;
    uint8_t length;  // bits the code takes; 0: no code starts with these bits
};

enum class Mode : uint8_t { Invalid, Pass, Horizontal, Vertical, Extension };

struct ModeCode {
    Mode mode;
    int8_t offset;   // a1 - b1 for vertical modes
    uint8_t length;
};

// Entry for the 13 bits `window` (most significant bit first).
const RunCode& white_code(uint32_t window);
const RunCode& black_code(uint32_t window);
const ModeCode& mode_code(uint32_t window);

// EOL is eleven 0 bits and a 1.
constexpr uint32_t kEolCode = 1;
constexpr int kEolBits = 12;

}  // namespace pellix::ps::ccitt
