// Deletion of the text between two positions.
#include <algorithm>
#include <cstring>
#include <utility>

#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

// The position after the last line's text; the final line end that
// position arithmetic counts does not exist in the text and cannot go.
void clamp_to_text(TextBuffer* buffer, int& line, int& column) {
    // Needs at least one line, which buf_deleteex ensures by returning early for an empty buffer.
    if (line >= buffer->lines) {
        line = buffer->lines - 1;
        column = buf_line(buffer, line)->length;
    }
}

// The deleted text for undo: a hard line end as LF, a soft one as CR, so
// that a replay restores every line exactly.
void save_text(TextBuffer* buffer, int a, int e, int c, int f, char* out) {
    // Each line end takes one byte and no terminator is written: from (0, 1) to (1, 1) in the
    // lines "ab" and "cd" this stores "b", LF, "c".
    for (int i = a; i <= c; ++i) {
        const LineBody* body = buf_line(buffer, i);
        int from = i == a ? e : 0;
        int to = i == c ? f : body->length;
        std::memcpy(out, LineBody_text(body) + from, to - from);
        out += to - from;
        if (i < c) *out++ = body->soft ? '\r' : '\n';
    }
}

// Swaps a body that has become empty for the shared empty line of the same softness and frees it.
// A shared body is left alone, since it must be neither freed nor changed.
void empty_if_blank(TextBuffer* buffer, int line) {
    LineBody* body = buf_line(buffer, line);
    if (body->length != 0 || LineBody_isshared(body)) return;
    uint8_t soft = body->soft;
    buf_freelinebody(body);
    buf_lineslot(buffer, line) = soft ? &buf_softemptyline : &buf_emptyline;
}

}  // namespace

// Works in a fixed order: order the positions, check the limit, allocate, save the text for undo,
// change the lines, then adjust positions, re-wrap and redraw. The steps that can refuse the
// deletion all come before the first change.
int buf_deleteex(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                 unsigned options, int* error) {
    if (error) *error = 0;
    if (buffer->lines == 0) return 0;
    buf_normalise(buffer, &line1, &column1);
    buf_normalise(buffer, &line2, &column2);
    clamp_to_text(buffer, line1, column1);
    clamp_to_text(buffer, line2, column2);
    bool reversed = line2 < line1 || (line2 == line1 && column2 < column1);
    if (reversed) {
        std::swap(line1, line2);
        std::swap(column1, column2);
    }
    // From here (a, e) is the earlier position and (c, f) the later. They may coincide only after
    // clamping, for instance when just the final line end was selected; nothing is deleted then.
    int a = line1, e = column1, c = line2, f = column2;
    if (a == c && e == f) return 0;
    bool replay = options & BUF_DELETE_REPLAY;

    LineBody* end_body = buf_line(buffer, c);
    // The joined line is the start line's first e bytes plus the end line's text from f: e = 10, f
    // = 5 and an end line of 30 bytes make 35. Within one line the text can only shrink.
    if (a != c && e + (end_body->length - f) > LINE_MAX_BYTES) {
        PS_Message("ERROR-Delete: ", "Line too long");
        if (error) *error = PSE_limitcheck;
        return 0;
    }

    // The one allocation a deletion may need comes first, so that running
    // out of memory leaves the buffer as it was.
    LineBody* start = buf_line(buffer, a);
    LineBody* joined = start;
    int joined_length = e + (end_body->length - f);
    // With e = 0 nothing of the start line survives and the end line's own body is kept, so no new
    // body is needed.
    if (a != c && e > 0 && (LineBody_isshared(start) || start->capacity < joined_length)) {
        joined = buf_newlinebody(joined_length);
        if (!joined) {
            PS_Message("ERROR-Delete: ", "Not enought memory");
            if (error) *error = PSE_VMerror;
            return 0;
        }
        std::memcpy(LineBody_text(joined), LineBody_text(start), e);
        joined->marker = start->marker;
    }

    buf_markmodified(buffer, a, e);
    if (buf_recording(buffer)) {
        int64_t length = buf_dist(buffer, a, e, c, f);
        if (UndoRecord* r =
                buf_recordundo(buffer, UNDO_DELETED, static_cast<int>(length), replay)) {
            // Has to run before the lines change, as it reads the doomed text from the buffer.
            // Without a record the deletion still goes ahead.
            save_text(buffer, a, e, c, f, UndoRecord_text(r));
            r->line = a;
            r->column = static_cast<int16_t>(e);
            r->endline = c;
            r->endcolumn = static_cast<int16_t>(f);
        }
    } else {
        buf_unrecordededit(buffer);
    }

    if (a == c) {
        LineBody* body = buf_line(buffer, a);
        char* text = LineBody_text(body);
        std::memmove(text + e, text + f, body->length - f);
        body->length = static_cast<int16_t>(body->length - (f - e));
        empty_if_blank(buffer, a);
    } else if (e > 0) {
        // The tail must be copied before buf_deletelines removes the end line. As e > 0, the
        // result is never blank.
        std::memcpy(LineBody_text(joined) + e, LineBody_text(end_body) + f, end_body->length - f);
        joined->length = static_cast<int16_t>(joined_length);
        // The start line's marker wins and the end line's fills in only for 0; softness comes from
        // the end line, whose line end survives.
        if (joined->marker == 0) joined->marker = end_body->marker;
        joined->soft = end_body->soft;
        if (joined != start) buf_freelinebody(start);
        buf_lineslot(buffer, a) = joined;
        buf_deletelines(buffer, a + 1, c - a);
    } else {
        buf_deletelines(buffer, a, c - a);
        LineBody* body = buf_line(buffer, a);
        if (f > 0) {
            char* text = LineBody_text(body);
            std::memmove(text, text + f, body->length - f);
            body->length = static_cast<int16_t>(body->length - f);
            empty_if_blank(buffer, a);
        }
    }

    buffer->flags |= BUF_EDITED | BUF_MODIFIED;
    buf_countedit(buffer, a);
    // Takes the positions as they were before the deletion, and so comes before the re-wrap shifts
    // lines again.
    buf_adjustdelete(buffer, a, e, c, f);
    int rewrapped = 0;
    bool wraps = (buffer->flags & BUF_WRAP) && !replay;
    if (wraps) rewrapped = buf_rewrap(buffer, a);
    buf_redrawlines(buffer, a, a + rewrapped, -(c - a));
    if (!wraps) return 0;
    return reversed ? -rewrapped : rewrapped;
}

int buf_delete(TextBuffer* buffer, int line1, int column1, int line2, int column2, int* error) {
    return buf_deleteex(buffer, line1, column1, line2, column2, 0, error);
}
