/*
 * Walks a TeX buffer by position to find where a command or argument begins and ends, and parts a
 * command from letters merged into it. The forward scanners clamp their positions, pass blanks
 * through skip_blanks and read on from the first other character. The two functions that take a
 * line and a column stay inside that line and look left for an escape. Nothing is kept between
 * calls, and only Split_MergedTokens changes the buffer.
 */
#include "editor/tex_commands.h"

#include "editor/editing.h"
#include "ps/errors.h"

namespace {

bool is_stream_blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

// Moves p over blanks, line ends included; false when end or the end of
// the stream comes first.
bool skip_blanks(const TextBuffer* b, TeXPos* p, TeXPos end) {
    while (*p < end) {
        int ch = tex_charat(b, *p);
        if (ch < 0) return false;
        if (!is_stream_blank(ch)) return true;
        tex_advance(b, p);
    }
    return false;
}

}  // namespace

bool Skip_TeXArgument(TextBuffer* buffer, TeXPos start, TeXPos end, TeXPos* after) {
    TeXPos p = tex_clamp(buffer, start.line, start.col);
    end = tex_clamp(buffer, end.line, end.col);
    // skip_blanks fails once p reaches end, so a '{' standing exactly at end does not count.
    if (!skip_blanks(buffer, &p, end) || tex_charat(buffer, p) != '{') return false;
    int depth = 0;
    while (p < end) {
        int ch = tex_charat(buffer, p);
        if (ch < 0) return false;
        // Advancing before the tests leaves p just past the brace, which is what *after must hold.
        // In "{a{b}}" depth runs 1, 2, 1, 0, and the last brace ends the walk.
        tex_advance(buffer, &p);
        if (ch == '{') ++depth;
        if (ch == '}' && --depth == 0) {
            *after = p;
            return true;
        }
    }
    return false;
}

int Skip_TeXOptArg(TextBuffer* buffer, TeXPos start, TeXPos end, const std::string& delimiters,
                   TeXPos* answer) {
    // Delimiters are read two at a time, so an odd length would leave an opener without its
    // closer. *answer is not written in this case.
    if (delimiters.size() % 2 != 0) return PSE_rangecheck;
    start = tex_clamp(buffer, start.line, start.col);
    end = tex_clamp(buffer, end.line, end.col);
    *answer = start;
    TeXPos p = start;
    if (!skip_blanks(buffer, &p, end)) return 0;
    int open = tex_charat(buffer, p);
    char close = 0;
    for (size_t i = 0; i < delimiters.size(); i += 2)
        if (static_cast<unsigned char>(delimiters[i]) == open) {
            close = delimiters[i + 1];
            break;
        }
    if (close == 0) return 0;
    tex_advance(buffer, &p);
    // Only braces nest. In "[a{]}b]" the first ']' sits at depth 1 and is passed over, but
    // "[a[b]c]" ends at its first ']'.
    int depth = 0;
    while (p < end) {
        int ch = tex_charat(buffer, p);
        if (ch < 0) break;
        tex_advance(buffer, &p);
        if (ch == '{') {
            ++depth;
        } else if (ch == '}') {
            if (--depth < 0) {
                tex_message("ERROR: Too many `}}' in optional argument");
                return 0;
            }
        } else if (depth == 0 && ch == static_cast<unsigned char>(close)) {
            *answer = p;
            return 0;
        }
    }
    tex_message("ERROR: Can't find end of optional argument");
    return 0;
}

bool Scan_TeXCommand(TextBuffer* buffer, TeXPos start, TeXPos end, TeXPos* after,
                     std::string* name) {
    TeXPos p = tex_clamp(buffer, start.line, start.col);
    end = tex_clamp(buffer, end.line, end.col);
    if (!skip_blanks(buffer, &p, end)) return false;
    // From here on end is not consulted: a command that starts before it is read whole, even if it
    // runs past it.
    int length = tex_linelength(buffer, p.line);
    if (p.col >= length) return false;
    const char* text = tex_linetext(buffer, p.line);
    if (tex_catcode(static_cast<unsigned char>(text[p.col])) != TEX_CAT_ESCAPE) return false;
    int c = p.col + 1;
    // On the buffer's last line there is no next line to move to, so the position stays at the
    // line's end.
    if (c >= length) {
        *name = std::string(1, text[p.col]) + ' ';
        *after = p.line + 1 < buffer->lines ? TeXPos{p.line + 1, 0} : TeXPos{p.line, length};
        return true;
    }
    if (!tex_isletter(static_cast<unsigned char>(text[c]))) {
        ++c;
    } else {
        while (c < length && tex_isletter(static_cast<unsigned char>(text[c]))) ++c;
    }
    name->assign(text + p.col, c - p.col);
    *after = TeXPos{p.line, c};
    return true;
}

bool Check_TeXCommand(TextBuffer* buffer, int line, int col, std::string* name) {
    if (line < 0 || line >= buffer->lines) return false;
    int length = tex_linelength(buffer, line);
    if (col <= 0 || col > length) return false;
    const char* text = tex_linetext(buffer, line);
    int c = col - 1;
    while (c >= 0 && tex_catcode(static_cast<unsigned char>(text[c])) == TEX_CAT_BLANK) --c;
    // A letter in column 0 has no room for an escape on its left, so c must be at least 1.
    if (c <= 0 || !tex_isletter(static_cast<unsigned char>(text[c]))) return false;
    int last = c;
    while (c >= 0 && tex_isletter(static_cast<unsigned char>(text[c]))) --c;
    if (c < 0 || !tex_isescape(text, c)) return false;
    // For "\foo  " and col 6, last is 3 and c is 0, which gives the four characters "\foo".
    name->assign(text + c, last + 1 - c);
    return true;
}

TeXPos Split_MergedTokens(TextBuffer* buffer, int line, int col) {
    TeXPos given{line, col};
    if (line < 0 || line >= buffer->lines) return given;
    int length = tex_linelength(buffer, line);
    if (col <= 0 || col >= length) return given;
    const char* text = tex_linetext(buffer, line);
    if (!tex_isletter(static_cast<unsigned char>(text[col - 1])) ||
        !tex_isletter(static_cast<unsigned char>(text[col])))
        return given;
    int c = col - 1;
    while (c >= 0 && tex_isletter(static_cast<unsigned char>(text[c]))) --c;
    // Letters with no escape before them are an ordinary word and stay whole.
    if (c < 0 || !tex_isescape(text, c)) return given;
    tex_message("INFO: Split merged tokens ...");
    int out_line;
    short out_col;
    // The insertion may invalidate text, so it is not read again; the result comes from the
    // position buf_inserttext reports.
    if (buf_inserttext(buffer, line, col, " ", 1, &out_line, &out_col) != 0) return given;
    return TeXPos{out_line, out_col};
}
