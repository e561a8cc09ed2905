// Editing: insertion from a byte source, deletion between two positions,
// re-wrapping at the margin and writing a region out.
//
// Every insertion and deletion is all or nothing: when memory or a limit
// stops it, the buffer is left as it was and "limitcheck" is returned.
#pragma once

#include <cstdint>

#include "editor/byte_io.h"
#include "editor/line_body.h"

struct TextBuffer;
struct TextPos;

// Options of buf_insertex.
enum : unsigned {
    // Typed text: a TAB becomes blanks up to the next multiple of 8
    // columns. Without it TAB bytes are kept, so loading and saving a file
    // never changes it.
    BUF_INSERT_TYPED = 0x01,
    // Undo replay: LF is a hard and CR a soft line end, nothing else breaks
    // or wraps a line, and no re-wrap follows.
    BUF_INSERT_REPLAY = 0x02,
};

// Inserts what the source yields at (line, column) and gives the position
// after it. 0, or the error id of "VMerror" (no line buffer) or
// "limitcheck" (memory, the line-count limit, or a line that would exceed
// LINE_MAX_BYTES; nothing is inserted then).
int buf_insert(TextBuffer* buffer, int line, int column, ByteSource source, int* out_line,
               short* out_column);
int buf_insertex(TextBuffer* buffer, int line, int column, ByteSource source, unsigned options,
                 int* out_line, short* out_column);
// The same for length bytes; "rangecheck" for a length of 0 or less.
int buf_inserttext(TextBuffer* buffer, int line, int column, const char* bytes, int length,
                   int* out_line, short* out_column, unsigned options = 0);

// A new body with room for length bytes (capacity 10 + 8k), the plain
// empty line for length <= 0; none when memory ran out or length exceeds
// LINE_MAX_BYTES.
LineBody* buf_newlinebody(int length);
// Frees a body unless it is one of the shared empty lines.
void buf_freelinebody(LineBody* body);
// Puts length bytes into the line at column: the same body when it has
// room, else a new one (the old one freed); none when memory ran out or
// the line would exceed LINE_MAX_BYTES (the old body is then untouched).
LineBody* buf_lineinsertbytes(LineBody* body, int column, const char* bytes, int length);

// Options of buf_deleteex.
enum : unsigned {
    BUF_DELETE_REPLAY = 0x01,  // undo replay: no re-wrap follows
};

// Deletes the text between two positions given in either order. Returns 0
// when the buffer does not wrap, else the re-wrap's result, negated when
// the second position was before the first. *error (when given) receives 0
// or "limitcheck" when the joined line would exceed LINE_MAX_BYTES; the
// buffer is then unchanged.
int buf_delete(TextBuffer* buffer, int line1, int column1, int line2, int column2,
               int* error = nullptr);
int buf_deleteex(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                 unsigned options, int* error);

// Re-wraps from a line at the buffer's margin: 4096 when the net number of
// lines changed, else the lines examined; 0 when memory ran out. A position
// given as follow moves with the text, as the views' positions do.
int buf_rewrap(TextBuffer* buffer, int from_line, TextPos* follow = nullptr);
// The two steps of a re-wrap, also replayed by undo. Join: line (soft)
// and the next line become one, the soft end turning into a blank. Split:
// the blank at column of line becomes a soft line end. 1 done, 0 refused
// (memory, or a joined line longer than LINE_MAX_BYTES).
int buf_wrapjoin(TextBuffer* buffer, int line);
int buf_wrapsplit(TextBuffer* buffer, int line, int column);

// Writes the region between two positions: a hard line end as LF (CR LF
// with crlf), a soft one as a blank. Returns the bytes written. A whole
// buffer is written from (0, 0) to the end of its last line; the position
// (line count, 0) lies after the last line's end and so writes one more.
int64_t buf_writeregion(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                        ByteSink sink, int crlf);
// The same with the bytes of a hard line end given (LF, CR LF or a lone CR).
int64_t buf_writeregionends(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                            ByteSink sink, const char* lineend);
