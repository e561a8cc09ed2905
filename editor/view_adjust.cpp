// How the positions of a buffer's views follow its edits.
#include <initializer_list>

#include "editor/text_buffer.h"
#include "editor/viewport.h"

// Lines kept between the cursor and the top or bottom edge by buf_aligncursor, in windows of at
// least 2 * 2 + 1 = 5 rows.
int buf_scrollrows = 2;
// The same margin sideways, applied from 11 columns up.
int buf_scrollcolumns = 5;

namespace {

// True when p lies behind (line, column); at_counts decides the tie, and with it whether a
// position exactly at an edit moves.
bool after(const TextPos& p, int line, int column, bool at_counts) {
    return p.line > line ||
           (p.line == line && (at_counts ? p.column >= column : p.column > column));
}

// An end before its start counts as empty too.
bool region_empty(const TextPos& start, const TextPos& end) {
    return !(end.line > start.line || (end.line == start.line && end.column > start.column));
}

void shift_for_insert(TextPos& p, int line, int lines_added, int column_change) {
    if (p.line == line) p.column = static_cast<int16_t>(p.column + column_change);
    p.line += lines_added;
}

// An edit at (line, column) inside the X region marks the buffer, so the
// script knows the region it tied to the preview has changed.
void check_xregion(TextBuffer* buffer, const Viewport* v, int line, int column) {
    // The start is inclusive and the end exclusive: for a region from (2, 0) to (2, 5), an
    // insertion at column 0 marks the buffer and one at column 5 does not.
    if (region_empty(v->xstart, v->xend)) return;
    bool at_or_after_start =
        after(TextPos{line, static_cast<int16_t>(column)}, v->xstart.line, v->xstart.column, true);
    bool before_end = after(v->xend, line, column, false);
    if (at_or_after_start && before_end) buffer->flags |= BUF_XTOUCHED;
}

// Deletes from (a, e) to (c, f). For (2, 5) to (4, 3), a position (6, 1) moves to (4, 1), (4, 7)
// joins the first line at (2, 9), and (3, 2), inside the deleted text, falls to (2, 5). Positions
// up to the start stay. The last test relies on the first two having taken everything from the end
// on.
void shift_for_delete(TextPos& p, int a, int e, int c, int f) {
    if (p.line > c) {
        p.line -= c - a;
    } else if (p.line == c && p.column >= f) {
        p.line = a;
        p.column = static_cast<int16_t>(p.column + e - f);
    } else if (after(p, a, e, false)) {
        p.line = a;
        p.column = static_cast<int16_t>(e);
    }
}

template <typename Move>
void for_all_positions(Viewport* v, Move move) {
    for (TextPos* p : {&v->cursor, &v->regionstart, &v->regionend, &v->xstart, &v->xend}) move(*p);
}

}  // namespace

void buf_adjustinsert(TextBuffer* buffer, int line, int column, int lines_added,
                      int column_change) {
    for (Viewport* v = buffer->views; v; v = v->next) {
        bool x_empty = region_empty(v->xstart, v->xend);
        // The cursor moves along with text inserted exactly at it, so it ends up behind that text.
        if (after(v->cursor, line, column, true))
            shift_for_insert(v->cursor, line, lines_added, column_change);
        // The start moves on a tie and the end does not, so text inserted at either edge of a
        // non-empty region stays outside it.
        if (after(v->regionstart, line, column, true))
            shift_for_insert(v->regionstart, line, lines_added, column_change);
        if (after(v->regionend, line, column, false))
            shift_for_insert(v->regionend, line, lines_added, column_change);
        // An empty X region is left where it is. Otherwise neither end moves on a tie, so text
        // inserted at its start becomes part of it.
        if (!x_empty) {
            if (after(v->xstart, line, column, false))
                shift_for_insert(v->xstart, line, lines_added, column_change);
            if (after(v->xend, line, column, false))
                shift_for_insert(v->xend, line, lines_added, column_change);
        }
        check_xregion(buffer, v, line, column);
    }
}

void buf_adjustdelete(TextBuffer* buffer, int a, int e, int c, int f) {
    for (Viewport* v = buffer->views; v; v = v->next) {
        bool x_empty = region_empty(v->xstart, v->xend);
        shift_for_delete(v->cursor, a, e, c, f);
        shift_for_delete(v->regionstart, a, e, c, f);
        shift_for_delete(v->regionend, a, e, c, f);
        if (!x_empty) {
            shift_for_delete(v->xstart, a, e, c, f);
            shift_for_delete(v->xend, a, e, c, f);
        }
        check_xregion(buffer, v, a, e);
    }
}

void buf_movejoin(TextPos& p, int line, int join_column) {
    if (p.line == line + 1) {
        p.line = line;
        p.column = static_cast<int16_t>(p.column + join_column + 1);
    } else if (p.line > line + 1) {
        --p.line;
    }
}

// Exact inverse of buf_movejoin. A position on the blank itself stays on the upper line, and the
// one just behind it becomes column 0 of the new line.
void buf_movesplit(TextPos& p, int line, int split_column) {
    if (p.line == line && p.column > split_column) {
        p.line = line + 1;
        p.column = static_cast<int16_t>(p.column - split_column - 1);
    } else if (p.line > line) {
        ++p.line;
    }
}

void buf_adjustjoin(TextBuffer* buffer, int line, int join_column) {
    for (Viewport* v = buffer->views; v; v = v->next)
        for_all_positions(v, [&](TextPos& p) { buf_movejoin(p, line, join_column); });
}

void buf_adjustsplit(TextBuffer* buffer, int line, int split_column) {
    for (Viewport* v = buffer->views; v; v = v->next)
        for_all_positions(v, [&](TextPos& p) { buf_movesplit(p, line, split_column); });
}

// Moves the cursor into the visible part and leaves the origin alone. With top 100, 20 rows and
// margin 2, the line is held within 102 to 117.
Viewport* buf_aligncursor(Viewport* view) {
    int rows = view->rows, cols = view->columns;
    if (rows <= 0) return view;
    // In a smaller window the margins would overlap and the two limits contradict each other, so
    // the margin drops to 0.
    int row_margin = rows >= 2 * buf_scrollrows + 1 ? buf_scrollrows : 0;
    int col_margin = cols >= 2 * buf_scrollcolumns + 1 ? buf_scrollcolumns : 0;
    int top = view->origin.line, left = view->origin.column;
    TextPos& c = view->cursor;
    if (top > 0 && c.line < top + row_margin) c.line = top + row_margin;
    if (c.line >= top + rows - row_margin) c.line = top + rows - row_margin - 1;
    // A window not yet measured has no columns; leave the column alone
    // rather than moving the cursor left of the origin.
    if (cols <= 0) return view;
    if (left > 0 && c.column < left + col_margin)
        c.column = static_cast<int16_t>(left + col_margin);
    if (c.column >= left + cols - col_margin)
        c.column = static_cast<int16_t>(left + cols - col_margin - 1);
    return view;
}
