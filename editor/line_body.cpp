/*
 * Allocates, grows and frees the bodies that hold one line's bytes behind a small header.
 * Insertion edits in place when the capacity allows; otherwise it builds a larger body, copies the
 * text and flags across and frees the old one. Callers must therefore store the returned pointer
 * in place of the old.
 */
#include "editor/line_body.h"

#include <cstring>

#include "editor/buf_alloc.h"
#include "editor/editing.h"

LineBody buf_emptyline = {0, 0, 0, LINE_HARD};
LineBody buf_softemptyline = {0, 0, 0, LINE_SOFT};

namespace {

// 10 + 8k bytes: small lines get a little room to grow in place, and the
// largest (LINE_MAX_BYTES) still fits the 16-bit capacity.
int capacity_for(int length) {
    if (length <= 10) return 10;
    // Rounds up in steps of 8: length 11 gives 10 + (1 + 7) / 8 * 8 = 18, and 32000 gives 32002.
    return 10 + (length - 10 + 7) / 8 * 8;
}

}  // namespace

LineBody* buf_newlinebody(int length) {
    if (length <= 0) return &buf_emptyline;
    if (length > LINE_MAX_BYTES) return nullptr;
    int capacity = capacity_for(length);
    auto* body = static_cast<LineBody*>(buf_alloc(sizeof(LineBody) + capacity, "line body"));
    if (body) body->capacity = static_cast<int16_t>(capacity);
    return body;
}

void buf_freelinebody(LineBody* body) {
    if (body && !LineBody_isshared(body)) buf_free(body);
}

// When this returns nullptr, for a line too long or a failed allocation, the old body is unchanged
// and still in use.
LineBody* buf_lineinsertbytes(LineBody* body, int column, const char* bytes, int length) {
    if (length <= 0) return body;
    int old_length = body->length;
    if (column < 0) column = 0;
    if (column > old_length) column = old_length;
    int new_length = old_length + length;
    if (new_length > LINE_MAX_BYTES) return nullptr;
    if (!LineBody_isshared(body) && new_length <= body->capacity) {
        char* text = LineBody_text(body);
        std::memmove(text + column + length, text + column, old_length - column);
        std::memcpy(text + column, bytes, length);
        body->length = static_cast<int16_t>(new_length);
        return body;
    }
    LineBody* grown = buf_newlinebody(new_length);
    if (!grown) return nullptr;
    char* text = LineBody_text(grown);
    const char* old_text = LineBody_text(body);
    std::memcpy(text, old_text, column);
    std::memcpy(text + column, bytes, length);
    std::memcpy(text + column + length, old_text + column, old_length - column);
    grown->length = static_cast<int16_t>(new_length);
    grown->marker = body->marker;
    grown->soft = body->soft;
    // Comes last because the copies above still read the old text.
    buf_freelinebody(body);
    return grown;
}
