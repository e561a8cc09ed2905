// Lines and positions of the current buffer ("nobuffer" without one):
// line lengths, markers and soft flags, the text of a line, position
// arithmetic and the two searches.
#include <climits>

#include "editor/positions.h"
#include "editor/psedit_ops.h"
#include "editor/search.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"

namespace {

bool inside(const TextBuffer* b, int line) { return line >= 0 && line < b->lines; }

// - bufferlength count
int32_t bufferlength(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    PS_push_int(b->lines);
    return 0;
}

// Reads a per-line value; 0 for a line outside the buffer.
// line op value
int32_t read_line(const EditCall& c, int (*value)(const LineBody*)) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int line = c.integer(0);
    c.at(0) = PS_make_int(inside(b, line) ? value(buf_line(b, line)) : 0);
    return 0;
}

int32_t linelength(const EditCall& c) {
    return read_line(c, [](const LineBody* l) { return static_cast<int>(l->length); });
}
int32_t linemarker(const EditCall& c) {
    return read_line(c, [](const LineBody* l) { return static_cast<int>(l->marker); });
}
int32_t linewrap(const EditCall& c) {
    return read_line(c, [](const LineBody* l) { return static_cast<int>(l->soft); });
}

// value line op -; "rangecheck" for a line outside the buffer. The line
// is repainted.
int32_t write_line(const EditCall& c, void (*store)(TextBuffer*, int, int)) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int line = c.integer(0);
    if (!inside(b, line)) return c.fail(PSE_rangecheck);
    store(b, line, c.integer(1));
    c.pop(2);
    buf_redrawlines(b, line, line, 0);
    return 0;
}

// An empty line is one of the two shared empty bodies, which are never
// written into: it carries no marker.
int32_t setlinemarker(const EditCall& c) {
    return write_line(c, [](TextBuffer* b, int line, int marker) {
        LineBody* body = buf_line(b, line);
        if (!LineBody_isshared(body)) body->marker = static_cast<uint8_t>(marker);
    });
}

// An empty line changes its kind by pointing at the other shared body.
int32_t setlinewrap(const EditCall& c) {
    return write_line(c, [](TextBuffer* b, int line, int flag) {
        LineBody*& slot = buf_lineslot(b, line);
        if (LineBody_isshared(slot)) slot = flag ? &buf_softemptyline : &buf_emptyline;
        else slot->soft = flag ? LINE_SOFT : LINE_HARD;
        buf_countedit(b, line);  // the logical lines join or part
    });
}

// index line string: the line's own bytes, valid until the line changes;
// an empty string for an index outside the buffer.
int32_t line(const EditCall& c) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int index = c.integer(0);
    PSObject s = PS_make(PS_STRING);
    if (inside(b, index)) {
        LineBody* body = buf_line(b, index);
        s.value.string = LineBody_text(body);
        s.length = static_cast<uint32_t>(body->length);
    }
    c.at(0) = s;
    return 0;
}

// pos n shift pos' (the count not moved is dropped)
int32_t shift_by(const EditCall& c, bool characters) {
    if (int32_t e = c.need_integers(3)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int line;
    short column;
    if (characters && buf_utf8mode())
        buf_shiftchars(b, c.integer(2), c.integer(1), c.integer(0), &line, &column);
    else
        buf_shift(b, c.integer(2), c.integer(1), c.integer(0), &line, &column);
    c.pop(3);
    PSEdit_pushpos(line, column);
    return 0;
}

int32_t shift(const EditCall& c) { return shift_by(c, false); }
int32_t shift_chars(const EditCall& c) { return shift_by(c, true); }

// pos1 pos2 dist n
int32_t dist(const EditCall& c) {
    if (int32_t e = c.need_integers(4)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int64_t n = buf_dist(b, c.integer(3), c.integer(2), c.integer(1), c.integer(0));
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    c.pop(4);
    PS_push_int(static_cast<int32_t>(n));
    return 0;
}

// logical searchline first end true | false
int32_t searchline(const EditCall& c) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(1, 3)) return c.fail(e);
    int first, end;
    int found = buf_searchline(b, c.integer(0), &first, &end);
    c.pop(1);
    if (found) PSEdit_pushpos(first, end);
    PS_push_bool(found != 0);
    return 0;
}

// physical computeline logical
int32_t computeline(const EditCall& c) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    c.at(0) = PS_make_int(buf_computeline(b, c.integer(0)));
    return 0;
}

// physical column computelinecol logical logicalcolumn
int32_t computelinecol(const EditCall& c) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int count, column;
    buf_computelinecol(b, 0, c.integer(1), c.integer(0), &count, &column);
    c.pop(2);
    PSEdit_pushpos(count, column);
    return 0;
}

// The options operand: an integer, or a boolean (true = backward).
bool options_of(const PSObject& o, int* options) {
    if (PS_typeof(o) == PS_INTEGER) *options = o.value.integer;
    else if (PS_typeof(o) == PS_BOOLEAN) *options = o.value.word ? 1 : 0;
    else return false;
    return true;
}

// Pushes the search's position and result.
void push_found(int line, int column, int result) {
    PSEdit_pushpos(line, column);
    PS_push_int(result);
}

// pos pattern options table buffersearch pos result; the table is a case
// table of exactly 256 bytes.
int32_t buffersearch(const EditCall& c) {
    if (c.count < 5) return c.fail(PSE_stackunderflow);
    int options;
    const PSObject& table = c.at(0);
    const PSObject& pattern = c.at(2);
    if (!PSEdit_IsString(table) || table.length != 256 || !options_of(c.at(1), &options) || !PSEdit_IsString(pattern) ||
        c.type(3) != PS_INTEGER || c.type(4) != PS_INTEGER)
        return c.fail(PSE_typecheck);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    int line = c.integer(4);
    short column = static_cast<short>(c.integer(3));
    buf_casetable = reinterpret_cast<const unsigned char*>(table.value.string);
    int result = buf_search(b, line, column, pattern.value.string, static_cast<int>(pattern.length), options,
                            &line, &column);
    buf_casetable = nullptr;
    c.pop(5);
    push_found(line, column, result);
    return 0;
}

// pos1 pos2 pattern options table searchtext pos result; the table maps
// codes: 256 bytes, 256 16-bit codes, or 65,535 16-bit codes for text
// decoded from UTF-8.
int32_t searchtext(const EditCall& c) {
    if (c.count < 7) return c.fail(PSE_stackunderflow);
    int options;
    const PSObject& table = c.at(0);
    const PSObject& pattern = c.at(2);
    const int table_type = PS_typeof(table);
    if ((table_type != PS_STRING && table_type != PS_UNICODESTRING) || !options_of(c.at(1), &options) ||
        !PSEdit_IsString(pattern))
        return c.fail(PSE_typecheck);
    for (int depth = 3; depth < 7; ++depth)
        if (c.type(depth) != PS_INTEGER) return c.fail(PSE_typecheck);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    const bool wide = table_type == PS_UNICODESTRING && table.length == 65535;
    if (table.length != 256 && !wide) return c.fail(PSE_rangecheck);
    uint16_t widened[256];
    const uint16_t* codes = table.value.unicode;
    if (table_type == PS_STRING) {
        for (int i = 0; i < 256; ++i) widened[i] = static_cast<unsigned char>(table.value.string[i]);
        codes = widened;
    }
    int line = c.integer(6);
    short column = static_cast<short>(c.integer(5));
    int result = buf_searchtext(b, line, column, c.integer(4), c.integer(3), pattern.value.string,
                                static_cast<int>(pattern.length), options, &line, &column, codes, wide);
    c.pop(7);
    push_found(line, column, result);
    return 0;
}

const PSEditOp line_ops[] = {
    {"bufferlength", bufferlength},
    {"linelength", linelength},
    {"linemarker", linemarker},
    {"setlinemarker", setlinemarker},
    {"linewrap", linewrap},
    {"setlinewrap", setlinewrap},
    {"line", line},
    {"shift", shift},
    {"shift+", shift_chars},
    {"dist", dist},
    {"searchline", searchline},
    {"computeline", computeline},
    {"computelinecol", computelinecol},
    {"buffersearch", buffersearch},
    {"searchtext", searchtext},
};

}  // namespace

PSEditGroup PSEdit_LineOps() { return {line_ops, static_cast<int>(sizeof line_ops / sizeof line_ops[0])}; }
