/*
 * Walks a text buffer as one stream of characters and recognises in it the tokens that open or
 * close a TeX group. Positions move by single characters across line ends, and the token readers
 * build on those moves and on the catcode table. Forward reading consumes an escape together with
 * what it swallows, so it must start where a token can begin. Backward reading visits one
 * character at a time and decides from the surrounding text whether a token starts there.
 */
#include "editor/tex_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ps/message.h"

TeXPos tex_clamp(const TextBuffer* b, int line, int col) {
    if (b->lines <= 0 || line < 0) return TeXPos{0, 0};
    if (line >= b->lines) return TeXPos{b->lines - 1, tex_linelength(b, b->lines - 1)};
    int length = tex_linelength(b, line);
    if (col < 0) col = 0;
    if (col > length) col = length;
    return TeXPos{line, col};
}

int tex_charat(const TextBuffer* b, TeXPos p) {
    if (p.line < 0 || p.line >= b->lines) return -1;
    const LineBody* body = buf_line(b, p.line);
    if (p.col < body->length) return static_cast<unsigned char>(LineBody_text(body)[p.col]);
    if (p.line + 1 >= b->lines) return -1;
    return body->soft ? ' ' : '\n';
}

int tex_charbefore(const TextBuffer* b, TeXPos p) {
    if (!tex_retreat(b, &p)) return -1;
    return tex_charat(b, p);
}

bool tex_advance(const TextBuffer* b, TeXPos* p) {
    if (p->line < 0 || p->line >= b->lines) return false;
    if (p->col < tex_linelength(b, p->line)) {
        ++p->col;
        return true;
    }
    if (p->line + 1 >= b->lines) return false;
    ++p->line;
    p->col = 0;
    return true;
}

bool tex_retreat(const TextBuffer* b, TeXPos* p) {
    if (p->col > 0) {
        --p->col;
        return true;
    }
    if (p->line <= 0) return false;
    --p->line;
    // Lands on the line-end character of the line above, not on its last byte: from (3, 0) back to
    // (2, length).
    p->col = tex_linelength(b, p->line);
    return true;
}

// Counts backslashes only, whatever their catcode; tex_isescape instead counts every character of
// catcode 0.
bool tex_escaped(const char* text, int col) {
    int run = 0;
    while (col - run - 1 >= 0 && text[col - run - 1] == '\\') ++run;
    return run % 2 == 1;
}

bool tex_isescape(const char* text, int col) {
    if (tex_catcode(static_cast<unsigned char>(text[col])) != TEX_CAT_ESCAPE) return false;
    int run = 0;
    while (col - run - 1 >= 0 && tex_catcode(static_cast<unsigned char>(text[col - run - 1])) == TEX_CAT_ESCAPE)
        ++run;
    return run % 2 == 0;
}

bool tex_controlword(const char* text, int length, int col, const char* word) {
    int n = static_cast<int>(std::strlen(word));
    if (col + 1 + n > length || std::memcmp(text + col + 1, word, n) != 0) return false;
    // The end of the line also ends the word, so the byte after it is read only when there is one.
    return col + 1 + n >= length || !tex_isletter(static_cast<unsigned char>(text[col + 1 + n]));
}

namespace {

bool text_at(const char* text, int length, int col, const char* what) {
    int n = static_cast<int>(std::strlen(what));
    return col + n <= length && std::memcmp(text + col, what, n) == 0;
}

// The column after the escape at col: its run of letters, or the one
// character after it, or nothing when the line ends there.
int after_escape(const char* text, int length, int col) {
    // For \alpha at column 0 the result is 6, for \{ it is 2. A lone backslash at the line's end
    // gives the line length, so callers still move forward.
    int c = col + 1;
    if (c >= length) return c;
    if (!tex_isletter(static_cast<unsigned char>(text[c]))) return c + 1;
    while (c < length && tex_isletter(static_cast<unsigned char>(text[c]))) ++c;
    return c;
}

// The delimiter that \right takes: blanks and tabs, then one character
// that is not an escape, or an escape with what it swallows.
int skip_delimiter(const char* text, int length, int col) {
    while (col < length && (text[col] == ' ' || text[col] == '\t')) ++col;
    // The delimiter is sought on this line only; when just blanks follow, the token ends with the
    // line.
    if (col >= length) return col;
    if (tex_catcode(static_cast<unsigned char>(text[col])) != TEX_CAT_ESCAPE) return col + 1;
    return after_escape(text, length, col);
}

// The group token that begins with the backslash at col (delta 0 for an
// escape that counts nothing) and the column after it.
int escape_token(const char* text, int length, int col, bool skipping, int* after) {
    // The token stops on the '{' at col + 6, which is read next as a brace of its own. In
    // \begin{x} the depth thus goes +1, +2, +1, a net of one level.
    if (text_at(text, length, col, "\\begin{")) {
        *after = col + 6;  // the braces of the name count on their own
        return +1;
    }
    if (text_at(text, length, col, "\\end{")) {
        if (!skipping) {
            *after = col + 4;
            return -1;
        }
        // The search starts after the '{' at col + 5. Without a '}' on this line the rest of the
        // line belongs to the token.
        const void* close = std::memchr(text + col + 5, '}', length - col - 5);
        *after = close ? static_cast<int>(static_cast<const char*>(close) - text) + 1 : length;
        return -1;
    }
    // This test and the one for \right must come before the general escape below, which would
    // swallow the same letters with a delta of 0.
    if (tex_controlword(text, length, col, "left")) {
        *after = col + 5;
        return +1;
    }
    if (tex_controlword(text, length, col, "right")) {
        *after = skipping ? skip_delimiter(text, length, col + 6) : col + 6;
        return -1;
    }
    *after = after_escape(text, length, col);
    if (col + 1 < length && text[col + 1] == '(') return +1;
    if (col + 1 < length && text[col + 1] == ')') return -1;
    return 0;
}

// The delta of the token that begins at col when read backward (mirror
// rules): braces not escaped, and the backslash forms tested by the text
// after an unescaped backslash.
int backward_delta(const char* text, int length, int col, bool* brace) {
    *brace = false;
    char ch = text[col];
    if ((ch == '{' || ch == '}') && !tex_escaped(text, col)) {
        *brace = true;
        return ch == '{' ? +1 : -1;
    }
    if (ch != '\\' || tex_escaped(text, col)) return 0;
    // The strings are matched from col + 1, since the backslash itself has been tested above;
    // tex_controlword takes the column of the backslash.
    if (text_at(text, length, col + 1, "begin{") || text_at(text, length, col + 1, "(") ||
        tex_controlword(text, length, col, "left"))
        return +1;
    if (text_at(text, length, col + 1, "end{") || text_at(text, length, col + 1, ")") ||
        tex_controlword(text, length, col, "right"))
        return -1;
    return 0;
}

}  // namespace

int tex_commentstart(const char* text, int length) {
    int c = 0;
    while (c < length) {
        int byte = static_cast<unsigned char>(text[c]);
        if (byte == '\\') {
            // Jumping over the escaped character keeps \% from starting a comment: in a\%b%c the
            // result is 4.
            c = after_escape(text, length, c);
        } else if (tex_catcode(byte) == TEX_CAT_COMMENT) {
            return c;
        } else {
            ++c;
        }
    }
    return length;
}

TeXPos tex_alignforward(const TextBuffer* b, TeXPos p) {
    if (p.line < 0 || p.line >= b->lines) return p;
    const char* text = tex_linetext(b, p.line);
    int length = tex_linelength(b, p.line);
    // Starts from column 0 because only the text before p tells whether p lies inside an escape or
    // a comment. With p at column 3 of \alpha the result is column 6.
    int c = 0;
    while (c < p.col) {
        int byte = static_cast<unsigned char>(text[c]);
        if (byte == '\\') {
            int after = after_escape(text, length, c);
            if (after > p.col) return TeXPos{p.line, after};
            c = after;
        } else if (tex_catcode(byte) == TEX_CAT_COMMENT) {
            return TeXPos{p.line, length};
        } else {
            ++c;
        }
    }
    return p;
}

TeXGroupToken tex_nexttoken(const TextBuffer* b, TeXPos p, bool skipping) {
    TeXGroupToken token;
    token.at = p;
    token.after = p;
    int length = tex_linelength(b, p.line);
    if (p.col >= length) {
        // The line end is a token of delta 0. At the end of the stream the advance fails and after
        // equals at, so a loop that reads on from there would not progress.
        tex_advance(b, &token.after);
        return token;
    }
    const char* text = tex_linetext(b, p.line);
    int byte = static_cast<unsigned char>(text[p.col]);
    if (byte == '\\') {
        int after;
        token.delta = escape_token(text, length, p.col, skipping, &after);
        token.after.col = after;
    } else if (tex_catcode(byte) == TEX_CAT_COMMENT) {
        token.after.col = length;
    } else {
        token.brace = byte == '{' || byte == '}';
        token.delta = byte == '{' ? +1 : byte == '}' ? -1 : 0;
        token.after.col = p.col + 1;
    }
    return token;
}

TeXBackwardReader::TeXBackwardReader(const TextBuffer* b, TeXPos p) : b_(b), pos_(p) {}

bool TeXBackwardReader::step(TeXGroupToken* token) {
    if (!tex_retreat(b_, &pos_)) return false;
    *token = TeXGroupToken{};
    token->at = pos_;
    token->after = pos_;
    // The token covers just the one character stepped over, even for \begin or \right; only at and
    // delta describe the longer form.
    tex_advance(b_, &token->after);
    int length = tex_linelength(b_, pos_.line);
    if (pos_.col >= length) return true;  // the line-end character
    const char* text = tex_linetext(b_, pos_.line);
    // The comment column is worked out once per line and kept while the reader stays on it, so
    // that line's text must not change between steps.
    if (commentline_ != pos_.line) {
        commentline_ = pos_.line;
        commentstart_ = tex_commentstart(text, length);
    }
    if (pos_.col >= commentstart_) return true;
    token->delta = backward_delta(text, length, pos_.col, &token->brace);
    return true;
}

void tex_message(const char* format, ...) {
    char line[256];
    va_list args;
    // Text beyond 255 characters is cut off, and the line stays terminated.
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    PS_Message(line, nullptr);
}
