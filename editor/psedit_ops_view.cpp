// View state: the cursor, the scroll origin, the selection, the X region
// and the view's sizes. All work on the current view ("nowindow" without).
#include <utility>

#include "editor/positions.h"
#include "editor/psedit_ops.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"

namespace {

// The end is exclusive, so equal positions hold nothing: 3,5 to 3,5 is empty, 3,5 to 3,6 is not,
// and an end before the start counts as empty too.
bool empty(const TextPos& start, const TextPos& end) {
    return end.line < start.line || (end.line == start.line && end.column <= start.column);
}

// Depth 0 is the top of the stack. A position is pushed line first, so its column lies at depth
// and its line one deeper.
TextPos text_pos_at(const EditCall& c, int depth) {
    return TextPos{c.integer(depth + 1), static_cast<int16_t>(c.integer(depth))};
}

// - getX pos
int32_t get_pos(const EditCall& c, TextPos Viewport::*field) {
    // PSEdit_View clears a current view that has been detached, so the null test also covers a
    // view that went away since the last operator.
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    PSEdit_pushpos((view->*field).line, (view->*field).column);
    return 0;
}

// pos setX -
int32_t set_pos(const EditCall& c, TextPos Viewport::*field) {
    // Operands are checked before the view, so a bad stack is reported ahead of "nowindow". They
    // are popped only after the store, and the position is not compared with the buffer's lines.
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    view->*field = text_pos_at(c, 0);
    c.pop(2);
    return 0;
}

int32_t getcursor(const EditCall& c) { return get_pos(c, &Viewport::cursor); }
int32_t setcursor(const EditCall& c) { return set_pos(c, &Viewport::cursor); }
int32_t getview(const EditCall& c) { return get_pos(c, &Viewport::origin); }
int32_t setview(const EditCall& c) { return set_pos(c, &Viewport::origin); }
// The region's two ends can be set one at a time, and then nothing puts them in order. A start
// placed behind the end makes the selection read as empty until the other end follows.
int32_t getregionstart(const EditCall& c) { return get_pos(c, &Viewport::regionstart); }
int32_t setregionstart(const EditCall& c) { return set_pos(c, &Viewport::regionstart); }
int32_t getregionend(const EditCall& c) { return get_pos(c, &Viewport::regionend); }
int32_t setregionend(const EditCall& c) { return set_pos(c, &Viewport::regionend); }

// - getcursor+ line charcolumn
int32_t getcursor_chars(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    TextPos p = view->cursor;
    int column = p.column;
    // The cursor can stand on a line the buffer does not have, since setcursor stores what it is
    // given. Only an existing line can be converted; otherwise the stored column is returned
    // unchanged.
    if (p.line >= 0 && p.line < view->buffer->lines) column = buf_charcolumn(view->buffer, p.line, p.column);
    PSEdit_pushpos(p.line, column);
    return 0;
}

// line charcolumn setcursor+ -
int32_t setcursor_chars(const EditCall& c) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    TextBuffer* b = view->buffer;
    int line = c.integer(1);
    TextPos p{0, 0};
    if (line >= b->lines) p.line = b->lines;
    else if (line >= 0) p = TextPos{line, static_cast<int16_t>(buf_bytecolumn(b, line, c.integer(0)))};
    view->cursor = p;
    c.pop(2);
    return 0;
}

// - getregion pos1 pos2, "rangecheck" when the selection is empty
int32_t getregion(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    // Tested before the room check, so an empty selection gives "rangecheck" even when the stack
    // is full.
    if (empty(view->regionstart, view->regionend)) return c.fail(PSE_rangecheck);
    if (int32_t e = c.need_room(0, 4)) return c.fail(e);
    PSEdit_pushpos(view->regionstart.line, view->regionstart.column);
    PSEdit_pushpos(view->regionend.line, view->regionend.column);
    return 0;
}

// Stores a region in order: the ends are swapped when the second comes first.
int32_t set_region(const EditCall& c, TextPos Viewport::*start, TextPos Viewport::*end) {
    if (int32_t e = c.need_integers(4)) return c.fail(e);
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    // The second position is on top, so it starts at depth 0 and the first at depth 2.
    TextPos a = text_pos_at(c, 2), b = text_pos_at(c, 0);
    // For example, 5 2 3 7 is stored as start 3,7 and end 5,2. Equal positions are kept as they
    // are and give an empty region.
    if (b.line < a.line || (b.line == a.line && b.column < a.column)) std::swap(a, b);
    view->*start = a;
    view->*end = b;
    c.pop(4);
    return 0;
}

int32_t setregion(const EditCall& c) { return set_region(c, &Viewport::regionstart, &Viewport::regionend); }
int32_t setXregion(const EditCall& c) { return set_region(c, &Viewport::xstart, &Viewport::xend); }

// - getXregion pos1 pos2 true | false
int32_t getXregion(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    // Room for the longest answer, two positions and a boolean, is required before the region is
    // looked at, so the short answer needs five free slots as well.
    if (int32_t e = c.need_room(0, 5)) return c.fail(e);
    if (empty(view->xstart, view->xend)) {
        PS_push_bool(false);
        return 0;
    }
    PSEdit_pushpos(view->xstart.line, view->xstart.column);
    PSEdit_pushpos(view->xend.line, view->xend.column);
    PS_push_bool(true);
    return 0;
}

// - getviewsize lines columns
int32_t getviewsize(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    // PSEdit_pushpos serves here for a plain pair of integers, leaving the columns on top.
    PSEdit_pushpos(view->rows, view->columns);
    return 0;
}

// - getwindowsize height width
int32_t getwindowsize(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    PSEdit_pushpos(view->winheight, view->winwidth);
    return 0;
}

// - aligncursor -
int32_t aligncursor(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    buf_aligncursor(view);
    return 0;
}

// The names with "+" count columns in characters, while the plain cursor names pass the stored
// byte column through.
const PSEditOp view_ops[] = {
    {"getcursor", getcursor},
    {"setcursor", setcursor},
    {"getview", getview},
    {"setview", setview},
    {"getregionstart", getregionstart},
    {"setregionstart", setregionstart},
    {"getregionend", getregionend},
    {"setregionend", setregionend},
    {"getregion", getregion},
    {"setregion", setregion},
    {"getXregion", getXregion},
    {"setXregion", setXregion},
    {"getviewsize", getviewsize},
    {"getwindowsize", getwindowsize},
    {"getcursor+", getcursor_chars},
    {"setcursor+", setcursor_chars},
    {"aligncursor", aligncursor},
};

}  // namespace

PSEditGroup PSEdit_ViewOps() { return {view_ops, static_cast<int>(sizeof view_ops / sizeof view_ops[0])}; }

// Pushes two integers with the column on top, the order text_pos_at reads back. It does not check
// for room, so callers must have called need_room first.
void PSEdit_pushpos(int line, int column) {
    PS_push_int(line);
    PS_push_int(column);
}
