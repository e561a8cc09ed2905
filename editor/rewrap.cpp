// Soft wrapping at the buffer's margin. A re-wrap only turns soft line
// ends into blanks and blanks into soft line ends, so the text as written
// out never changes; each such step is recorded for undo.
#include <cstring>

#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/message.h"

namespace {

// Width compared with the margin: characters when UTF-8 columns are on and
// the buffers hold UTF-8, else bytes.
int line_width(const TextBuffer* buffer, const LineBody* body) {
    // Asking for the character column at the end of the text gives the number of characters: a
    // line of 12 bytes with two two-byte characters has width 10.
    if ((buffer->flags & BUF_UTF8COLUMNS) && buf_utf8mode())
        return buf_textcharcolumn(LineBody_text(body), body->length, body->length);
    return body->length;
}

// Byte index of the first blank at or beyond column margin, or -1.
int find_wrap_blank(const TextBuffer* buffer, const LineBody* body, int margin) {
    const char* text = LineBody_text(body);
    bool utf8 = buffer->flags & BUF_UTF8COLUMNS;
    int column = 0;
    for (int i = 0; i < body->length; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (utf8 && buf_utf8continuation(b)) continue;
        if (b == ' ' && column >= margin) return i;
        ++column;
    }
    return -1;
}

// A step carries no text, because the character exchanged for the line end is a blank in both
// directions. Kind, line and column describe it fully, so the length is 0 and start and end
// coincide.
void record_step(TextBuffer* buffer, uint8_t kind, int line, int column) {
    if (!buf_recording(buffer)) {
        buf_unrecordededit(buffer);
        return;
    }
    if (UndoRecord* r = buf_recordundo(buffer, kind, 0, true)) {
        r->line = r->endline = line;
        r->column = r->endcolumn = static_cast<int16_t>(column);
    }
}

}  // namespace

int buf_wrapjoin(TextBuffer* buffer, int line) {
    if (line < 0 || line + 1 >= buffer->lines) return 0;
    LineBody* body = buf_line(buffer, line);
    LineBody* next = buf_line(buffer, line + 1);
    int at = body->length;
    // The extra byte is the blank that replaces the line end: lines of 30 and 20 bytes give 51,
    // with the blank at index 30.
    int length = at + 1 + next->length;
    if (length > LINE_MAX_BYTES) return 0;
    LineBody* joined = body;
    // A shared body may stand for other lines too and must not be written, so it is replaced by a
    // new one even when its capacity would do.
    if (LineBody_isshared(body) || body->capacity < length) {
        joined = buf_newlinebody(length);
        if (!joined) return 0;
        std::memcpy(LineBody_text(joined), LineBody_text(body), at);
        joined->marker = body->marker;
        buf_freelinebody(body);
    }
    char* text = LineBody_text(joined);
    text[at] = ' ';
    // The next line's text, soft flag and marker must be taken over before buf_deletelines removes
    // that line.
    std::memcpy(text + at + 1, LineBody_text(next), next->length);
    joined->length = static_cast<int16_t>(length);
    // The joined line now ends where the next one ended, so it inherits that line end, hard or
    // soft.
    joined->soft = next->soft;
    if (joined->marker == 0) joined->marker = next->marker;
    buf_lineslot(buffer, line) = joined;
    buf_deletelines(buffer, line + 1, 1);
    buf_adjustjoin(buffer, line, at);
    record_step(buffer, UNDO_JOINED, line, at);
    return 1;
}

int buf_wrapsplit(TextBuffer* buffer, int line, int column) {
    if (line < 0 || line >= buffer->lines) return 0;
    LineBody* body = buf_line(buffer, line);
    // Only a blank may give way to a line end, because a later join puts a blank back.
    if (column < 0 || column >= body->length || LineBody_text(body)[column] != ' ') return 0;
    int rest_length = body->length - column - 1;
    // A blank at the very end leaves no rest: length 19 split at 18 gives 0, and a shared empty
    // line is used. It is chosen by the old line end, so a hard end stays hard.
    LineBody* rest = rest_length > 0 ? buf_newlinebody(rest_length)
                                     : (body->soft ? &buf_softemptyline : &buf_emptyline);
    if (!rest) return 0;
    // The new slot is made before the body is shortened, so a failure here leaves the line's text
    // as it was.
    if (buf_insertlines(buffer, line + 1, 1) != 1) {
        buf_freelinebody(rest);
        return 0;
    }
    if (rest_length > 0) {
        std::memcpy(LineBody_text(rest), LineBody_text(body) + column + 1, rest_length);
        rest->length = static_cast<int16_t>(rest_length);
        rest->soft = body->soft;
    }
    buf_lineslot(buffer, line + 1) = rest;
    if (column == 0) {
        buf_freelinebody(body);
        buf_lineslot(buffer, line) = &buf_softemptyline;
    } else {
        body->length = static_cast<int16_t>(column);
        body->soft = LINE_SOFT;
    }
    buf_adjustsplit(buffer, line, column);
    record_step(buffer, UNDO_SPLIT, line, column);
    return 1;
}

// Works down from from_line, joining short soft lines and splitting long ones, until a line needs
// no change. With margin 10, "aaaa bbbb cccc dddd" is 19 wide; its first blank at or beyond column
// 10 is at 14, so "dddd" moves to the next line. A position passed in follow is moved along with
// each step.
int buf_rewrap(TextBuffer* buffer, int from_line, TextPos* follow) {
    int margin = buffer->margin;
    int lines_before = buffer->lines;
    int examined = 0;
    int line = from_line < 0 ? 0 : from_line;
    while (line < buffer->lines) {
        ++examined;
        LineBody* body = buf_line(buffer, line);
        int width = line_width(buffer, body);
        if (width < margin) {
            if (!body->soft || line + 1 >= buffer->lines) break;
            // With the length limit and the next line checked here, a join that still fails has
            // run out of memory, as the message says.
            if (body->length + 1 + buf_line(buffer, line + 1)->length > LINE_MAX_BYTES) break;
            int join_column = body->length;
            if (!buf_wrapjoin(buffer, line)) {
                PS_Message("ERROR buf_rewrap() ", "Out of memory");
                return 0;
            }
            if (follow) buf_movejoin(*follow, line, join_column);
            // The same line is measured again, since after the join it may still be short or may
            // now be too long.
            continue;
        }
        if (width == margin) break;
        int blank = find_wrap_blank(buffer, body, margin);
        if (blank < 0) break;
        if (!buf_wrapsplit(buffer, line, blank)) {
            PS_Message("ERROR buf_rewrap() ", "Out of memory");
            return 0;
        }
        if (follow) buf_movesplit(*follow, line, blank);
        // Goes on with the rest, which kept the old line end; if that is soft and the rest is
        // short, the following line is joined to it.
        ++line;
    }
    // The count includes repeated looks at one line after a join. It is also returned when joins
    // and splits cancel out, since only the number of lines is compared.
    return buffer->lines != lines_before ? 4096 : examined;
}
