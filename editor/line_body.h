// One physical line of a text buffer.
//
// This layout is read in place by code outside the editor (the DVI source
// synchronisation walks a buffer's lines to map source positions), so it is
// fixed: a 6-byte header followed directly by the line's bytes. The text
// has no terminator and no line-end byte; whether a hard or a soft line end
// follows is the soft field.
#pragma once

#include <cstdint>

struct LineBody {
    int16_t capacity;  // bytes of text the body can hold
    int16_t length;    // bytes of text in use
    uint8_t marker;    // margin marker 0..15
    uint8_t soft;      // LINE_SOFT or LINE_HARD
};

static_assert(sizeof(LineBody) == 6, "LineBody is read in place: 6-byte header, then the text");

// Values of LineBody::soft.
constexpr uint8_t LINE_HARD = 0;  // a hard line end follows
constexpr uint8_t LINE_SOFT = 1;  // the logical line goes on in the next physical line

// No physical line ever holds more bytes than this; every operation that
// would grow a line beyond it is refused.
constexpr int LINE_MAX_BYTES = 32000;

inline char* LineBody_text(LineBody* body) {
    return reinterpret_cast<char*>(body) + sizeof(LineBody);
}
inline const char* LineBody_text(const LineBody* body) {
    return reinterpret_cast<const char*>(body) + sizeof(LineBody);
}

// The two shared empty lines. Every empty line of every buffer points to
// one of them; they are never written into and never freed.
extern LineBody buf_emptyline;      // soft 0
extern LineBody buf_softemptyline;  // soft 1

inline bool LineBody_isshared(const LineBody* body) {
    return body == &buf_emptyline || body == &buf_softemptyline;
}
