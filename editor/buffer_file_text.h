// How a buffer's lines map to a file's bytes: the line ends a file uses,
// writing a whole buffer in a file's style, and finding where a buffer and
// a file's bytes first differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TextBuffer;

// Line ends seen in a file's bytes; a lone CR ends a line too.
struct LineEndCount {
    int64_t lf;
    int64_t crlf;
    int64_t cr;
    int64_t total_bytes;
    bool ends_with_lineend;  // of the bytes counted last
    bool mixed() const { return (lf > 0) + (crlf > 0) + (cr > 0) > 1; }
};

// Adds the line ends of bytes to count, and their kinds (BUF_LINEENDS_*)
// in order to *kinds when given; a CR LF pair must not be cut between two
// calls.
void buf_countlineends(const char* bytes, size_t length, LineEndCount* count,
                       std::string* kinds = nullptr);
// The style to write: the kind most line ends have (CR LF or a lone CR
// when they are the most), LF when none is the most.
uint8_t buf_lineendstyle(const LineEndCount& count);
// The bytes of a hard line end of that style.
const char* buf_lineendbytes(uint8_t style);

// Writes the whole buffer to the descriptor: hard line ends in the style
// given (BUF_LINEENDS_*), or the k-th one of the kind ends[k] when ends is
// not empty (see buf_lineendsforwrite), soft ones as a blank, the last line
// with its line end unless no_final_end. false with errno set when a write
// failed.
bool buf_writebuffer(TextBuffer* buffer, int fd, uint8_t lineends, bool no_final_end,
                     const std::string& ends = {});

// Where the buffer, written out, first differs from bytes (any line end
// style matching a hard line end): false when they are the same. Else the
// position in the buffer and the offset in bytes from which they differ.
bool buf_firstdifference(TextBuffer* buffer, const std::string& bytes, int* line, int* column,
                         size_t* offset);
