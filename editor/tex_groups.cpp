#include "editor/tex_groups.h"

#include "editor/editing.h"
#include "editor/positions.h"

bool tex_scantrace = false;

namespace {

// Where a forward walk stopped and the depth it counted.
struct Walk {
    TeXPos at;        // where the walk stopped
    int depth = 0;
    bool negative = false;  // stopped at the first negative depth
    TeXGroupToken closer;   // the token that made it negative
    TeXGroupToken last;     // the last group token read
};

Walk walk_forward(const TextBuffer* b, TeXPos from, TeXPos to, bool skipping, int depth) {
    Walk w;
    w.depth = depth;
    TeXPos p = tex_alignforward(b, from);
    while (p < to && tex_charat(b, p) >= 0) {
        TeXGroupToken token = tex_nexttoken(b, p, skipping);
        w.depth += token.delta;
        if (w.depth < 0) {
            w.negative = true;
            w.closer = token;
            w.at = token.at;
            return w;
        }
        if (token.delta != 0) w.last = token;
        p = token.after;
    }
    w.at = p;
    return w;
}

// Reads backward from p until the openers outnumber the closers by need;
// the opener that does it is given. False at the buffer's start.
bool find_opener_backward(const TextBuffer* b, TeXPos p, int need, TeXGroupToken* opener) {
    TeXBackwardReader reader(b, p);
    TeXGroupToken token;
    int count = 0;
    while (reader.step(&token)) {
        count += token.delta;  // openers raise, closers lower
        if (count >= need) {
            *opener = token;
            return true;
        }
    }
    return false;
}

bool is_open_brace_before(const TextBuffer* b, TeXPos p) {
    TeXPos q = p;
    if (!tex_retreat(b, &q) || tex_charat(b, q) != '{') return false;
    TeXBackwardReader reader(b, p);
    TeXGroupToken token;
    return reader.step(&token) && token.brace && token.delta == +1;
}

bool is_close_brace_at(const TextBuffer* b, TeXPos p) {
    if (tex_charat(b, p) != '}') return false;
    TeXPos q = p;
    tex_advance(b, &q);
    TeXBackwardReader reader(b, q);
    TeXGroupToken token;
    return reader.step(&token) && token.brace && token.delta == -1;
}

// An escape that begins a control sequence (not the second half of \\).
bool real_escape_at(const TextBuffer* b, TeXPos p) {
    if (p.col >= tex_linelength(b, p.line)) return false;
    return tex_isescape(tex_linetext(b, p.line), p.col);
}

void trace_step(int state, int level, int ch) {
    if (!tex_scantrace) return;
    tex_message("Scan CS: State=%d, Lev = %d, Char=%c(%d), catcode=%d", state, level,
                ch >= 32 ? ch : ' ', ch, tex_catcode(ch));
}

// Moving left from the '{' at open, takes in the command whose argument
// the group is: earlier argument groups, an optional argument, a control
// word or symbol, or a '^' / '_' of catcode other than 12.
TeXPos take_in_command(const TextBuffer* b, TeXPos open) {
    TeXPos start = open;
    TeXPos p = open;
    int state = 0, level = 0;
    while (tex_retreat(b, &p)) {
        int ch = tex_charat(b, p);
        int cat = tex_catcode(ch);
        trace_step(state, level, ch);
        switch (state) {
        case 0:
            if (cat == TEX_CAT_BLANK) break;
            if (cat == TEX_CAT_LETTER || ch == '*') { state = 2; break; }
            if (cat == TEX_CAT_END) { level = 1; state = 3; break; }
            if (ch == ']') { level = 0; state = 4; break; }
            if (cat == TEX_CAT_OTHER) { state = 1; break; }
            if (ch == '^' || ch == '_') start = p;
            return start;
        case 1:
            if (real_escape_at(b, p)) start = p;
            return start;
        case 2:
            if (cat == TEX_CAT_LETTER) break;
            if (real_escape_at(b, p)) start = p;
            return start;
        case 3:
            if (ch == '}') ++level;
            if (ch == '{' && --level < 1) state = 0;
            break;
        case 4:
            if (ch == '}') ++level;
            if (ch == '{') --level;
            if (level <= 0 && ch == '[') state = 0;
            break;
        }
        if (level < 0) return start;
    }
    return start;
}

}  // namespace

int Check_TeXGroups(TextBuffer* buffer, int line1, int col1, int line2, int col2) {
    TeXPos from = tex_clamp(buffer, line1, col1);
    TeXPos to = tex_clamp(buffer, line2, col2);
    return walk_forward(buffer, from, to, false, 0).depth;
}

int Scan_TeXGroup(TextBuffer* buffer, TeXPos* start, TeXPos* end) {
    TeXPos s = tex_clamp(buffer, start->line, start->col);
    TeXPos e = tex_clamp(buffer, end->line, end->col);
    int prescan = (is_open_brace_before(buffer, s) ? 1 : 0) | (is_close_brace_at(buffer, e) ? 2 : 0);
    tex_message("Prescan Flag = %d", prescan);
    if (prescan == 3) {
        TeXPos open = s;
        tex_retreat(buffer, &open);
        tex_advance(buffer, &e);
        *start = take_in_command(buffer, open);
        *end = e;
        return TEXGROUP_COMMAND;
    }
    int flags = 0;
    TeXPos new_start = s, new_end = e;
    TeXGroupToken opener;
    if (find_opener_backward(buffer, s, 1, &opener)) {
        if (opener.brace) {
            flags |= 1;
            new_start = opener.after;
        } else {
            flags |= 1 | 4;
            new_start = opener.at;
        }
    }
    TeXPos stream_end = tex_clamp(buffer, buffer->lines, 0);
    Walk w = walk_forward(buffer, e, stream_end, true, 0);
    if (w.negative) {
        if (w.closer.brace) {
            flags |= 2;
            new_end = w.closer.at;
        } else {
            flags |= 2 | 8;
            new_end = w.closer.after;
        }
    }
    if (flags == 3) {
        *start = new_start;
        *end = new_end;
        return TEXGROUP_INSIDE;
    }
    if (flags == 15) {
        *start = new_start;
        *end = new_end;
        return TEXGROUP_ENVIRONMENT;
    }
    return TEXGROUP_NONE;
}

int Scan_BalanceRegion(TextBuffer* buffer, int* line1, short* col1, int* line2, short* col2) {
    TeXPos s = tex_clamp(buffer, *line1, *col1);
    TeXPos e = tex_clamp(buffer, *line2, *col2);
    for (;;) {
        Walk w = walk_forward(buffer, s, e, true, 0);
        if (w.negative) {
            // A closer without its opener: look for the opener before the start.
            TeXGroupToken opener;
            if (!find_opener_backward(buffer, s, 1, &opener)) {
                tex_message("WARNING: Selected region can't be balanced.");
                *line1 = s.line, *col1 = static_cast<short>(s.col);
                *line2 = e.line, *col2 = static_cast<short>(e.col);
                return w.depth;
            }
            TeXPos moved = opener.at;
            if (opener.brace) {
                TeXPos gs = opener.after, ge = opener.after;
                if (Scan_TeXGroup(buffer, &gs, &ge) == TEXGROUP_INSIDE)
                    Scan_TeXGroup(buffer, &gs, &ge);
                // A group that does not close leaves the positions inside
                // it; its brace is then the start.
                if (gs < moved) moved = gs;
            }
            if (!(moved < s)) {
                tex_message("WARNING: There is no moving backward from %d,%d", s.line, s.col);
                *line1 = s.line, *col1 = static_cast<short>(s.col);
                *line2 = e.line, *col2 = static_cast<short>(e.col);
                return 0;
            }
            s = moved;
            tex_message("INFO: Rescan again ...");
            continue;
        }
        // An end inside \end{name} takes in the rest of the name, so that
        // the region balances however it is counted.
        if (e < w.last.after) e = w.last.after;
        // Groups still open at the end: the end moves on to where they close.
        int depth = w.depth;
        TeXPos p = depth > 0 ? w.at : e;
        while (depth > 0 && tex_charat(buffer, p) >= 0) {
            TeXGroupToken token = tex_nexttoken(buffer, p, true);
            depth += token.delta;
            p = token.after;
        }
        e = p;
        *line1 = s.line, *col1 = static_cast<short>(s.col);
        *line2 = e.line, *col2 = static_cast<short>(e.col);
        return depth;
    }
}

int Scan_DeleteRegion(TextBuffer* buffer, int line1, int col1, int line2, int col2) {
    if (line1 < 0 || line1 >= buffer->lines || line2 < 0 || line2 >= buffer->lines) return 0;
    if (Check_TeXGroups(buffer, line1, col1, line2, col2) != 0) return 0;
    TeXPos s = tex_clamp(buffer, line1, col1);
    TeXPos e = tex_clamp(buffer, line2, col2);
    if (e < s) std::swap(s, e);
    const char* text = tex_linetext(buffer, s.line);
    int c = s.col;
    while (c > 0 && tex_isletter(static_cast<unsigned char>(text[c - 1]))) --c;
    bool need_blank = false;
    if (c < s.col && c > 0 && tex_isescape(text, c - 1)) {
        tex_message("INFO: There is TeX CS before deleted region");
        if (tex_isletter(tex_charat(buffer, e))) {
            need_blank = true;
            if (s.line == e.line && e.col - s.col == 1 && text[s.col] == ' ') return 0;
        }
    }
    int removed = static_cast<int>(buf_dist(buffer, s.line, s.col, e.line, e.col));
    int error = 0;
    buf_delete(buffer, s.line, s.col, e.line, e.col, &error);
    if (error) return 0;
    if (need_blank) {
        int l;
        short cc;
        if (buf_inserttext(buffer, s.line, s.col, " ", 1, &l, &cc) == 0) --removed;
    }
    return removed;
}
