// The character stream that the TeX scanners read, and the group tokens
// they count in it.
//
// A position is (line, byte column). Between two lines the stream holds
// one line-end character: a blank after a soft-wrapped line, else LF. The
// position (line, length) is that line-end character; the last line has
// none, so (last line, length) is the end of the stream.
//
// Tokens are read as TeX reads them: a backslash swallows the character
// (or the letters) after it, so in \\{ the brace is a real opener, and an
// unescaped comment character hides the rest of its line.
#pragma once

#include <cstdint>
#include <string>

#include "editor/char_tables.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"

struct TeXPos {
    int line = 0;
    int col = 0;
};

inline bool operator==(const TeXPos& a, const TeXPos& b) { return a.line == b.line && a.col == b.col; }
inline bool operator<(const TeXPos& a, const TeXPos& b) {
    return a.line < b.line || (a.line == b.line && a.col < b.col);
}

// Category codes the scanners name.
enum : uint8_t {
    TEX_CAT_ESCAPE = 0,
    TEX_CAT_BEGIN = 1,
    TEX_CAT_END = 2,
    TEX_CAT_BLANK = 10,
    TEX_CAT_LETTER = 11,
    TEX_CAT_OTHER = 12,
    TEX_CAT_COMMENT = 14,
};

// The scanners read the first 256 entries of the editor's catcode table.
inline int tex_catcode(int byte) { return buf_catcodes()[byte & 0xFF]; }
inline bool tex_isletter(int byte) { return byte >= 0 && tex_catcode(byte) == TEX_CAT_LETTER; }

inline int tex_linelength(const TextBuffer* b, int line) { return buf_line(b, line)->length; }
inline const char* tex_linetext(const TextBuffer* b, int line) {
    return LineBody_text(buf_line(b, line));
}

// Clamps a position into the buffer: a negative line gives (0, 0), a line
// past the last one gives the end of the last line, the column is kept
// within 0 .. length. An empty buffer gives (0, 0).
TeXPos tex_clamp(const TextBuffer* b, int line, int col);

// The character at a position: a byte (0..255), the line-end character,
// or -1 at the end of the stream.
int tex_charat(const TextBuffer* b, TeXPos p);
// The character just before a position, -1 at the buffer's start.
int tex_charbefore(const TextBuffer* b, TeXPos p);

// One character forward or back; false at the end or start of the stream.
bool tex_advance(const TextBuffer* b, TeXPos* p);
bool tex_retreat(const TextBuffer* b, TeXPos* p);

// The column where the comment of a line begins (its length when none).
int tex_commentstart(const char* text, int length);
// True when the byte at col is escaped: an odd run of backslashes stands
// right before it.
bool tex_escaped(const char* text, int col);
// True when the byte at col is an escape (catcode 0) that begins a control
// sequence: the escapes right before it come in pairs, so in \\abc the
// letters follow a control symbol, not an escape.
bool tex_isescape(const char* text, int col);
// True when the letters after the backslash at col are exactly word and
// no further letter follows (so \leftarrow is not \left).
bool tex_controlword(const char* text, int length, int col, const char* word);

// What a group token does to the depth.
struct TeXGroupToken {
    int delta = 0;       // +1 opener, -1 closer, 0 nothing
    bool brace = false;  // a plain '{' or '}' (else a backslash form)
    TeXPos at;           // where the token begins
    TeXPos after;        // the position after it (skipped text included)
};

// Forward scans. tex_alignforward moves a start that lies inside an escape
// or a comment to the next place a token can begin. tex_nexttoken reads
// the token at p (p < end of stream); with skipping, the name of \end{..}
// and the delimiter after \right are taken into the token.
TeXPos tex_alignforward(const TextBuffer* b, TeXPos p);
TeXGroupToken tex_nexttoken(const TextBuffer* b, TeXPos p, bool skipping);

// Backward scans read the stream in reverse from a position, with the
// mirror rules: the token whose last character is just before p.
class TeXBackwardReader {
public:
    TeXBackwardReader(const TextBuffer* b, TeXPos p);
    // Steps one character back; false at the buffer's start. The token
    // that begins at the character stepped over is given, with the same
    // delta as forward (0 when that character begins none).
    bool step(TeXGroupToken* token);
    TeXPos position() const { return pos_; }

private:
    const TextBuffer* b_;
    TeXPos pos_;
    int commentline_ = -1;
    int commentstart_ = 0;
};

// Formats a message line and posts it through the interpreter's message
// output.
void tex_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
