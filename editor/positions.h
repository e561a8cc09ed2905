// Position arithmetic over a buffer's lines. A position is (physical line,
// byte column); (line count, 0) is the position after the final line end.
// When positions are counted in characters every line end, hard or soft,
// counts as one. A logical line is a run of soft pieces ended by a line
// whose soft flag is 0.
#pragma once

#include <cstdint>

struct TextBuffer;

// The display mapping table of the script: 256 entries and, at index 256,
// the encoding mode. Mode 2 means the buffers hold UTF-8 and columns count
// characters; any other mode means one byte per character.
extern uint16_t buf_displaymapping[257];
constexpr int BUF_ENCODING_UTF8 = 2;
inline bool buf_utf8mode() { return buf_displaymapping[256] == BUF_ENCODING_UTF8; }

// Continuation bytes that follow a UTF-8 lead byte b (0 for every byte
// that is not a lead byte, so a stray continuation byte is one character).
int buf_utf8trail(unsigned char b);
inline bool buf_utf8continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// Moves (line, column) by n characters (n < 0 backwards), byte columns.
// Returns the part of n that could not be moved.
int buf_shift(TextBuffer* buffer, int line, int column, int n, int* out_line, short* out_column);
// The same counting UTF-8 characters.
int buf_shiftchars(TextBuffer* buffer, int line, int column, int n, int* out_line,
                   short* out_column);
// Normalises a position: the clamps of a shift by 0.
void buf_normalise(TextBuffer* buffer, int* line, int* column);

// Signed distance in characters from the first position to the second.
int64_t buf_dist(TextBuffer* buffer, int line1, int column1, int line2, int column2);

// First physical line of a logical line and the physical line after its
// last piece; 0 when the logical line does not exist.
int buf_searchline(TextBuffer* buffer, int logical, int* out_first, int* out_end);
// The logical line of a physical line.
int buf_computeline(TextBuffer* buffer, int line);
// Hard line ends in [from, to) and the column within the logical line.
int buf_computelinecol(TextBuffer* buffer, int from, int to, int column, int* out_count,
                       int* out_column);
// Physical position of a logical line and column; 0 when there is no such line.
int buf_searchlinecol(TextBuffer* buffer, int logical, int column, int* out_line,
                      short* out_column);

// Byte and character columns (the identity unless the encoding mode is 2).
int buf_charcolumn(TextBuffer* buffer, int line, int byte_column);
int buf_bytecolumn(TextBuffer* buffer, int line, int char_column);
int buf_textcharcolumn(const char* text, int length, int byte_column);
int buf_textbytecolumn(const char* text, int length, int char_column);
