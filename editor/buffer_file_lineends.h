// A file whose lines end in more than one way (LF, CR LF, a lone CR) keeps
// each line's own end when it is saved: one character typed must not
// rewrite every other line, and a lone CR inside a binary file is data.
// The ends of the file as last loaded, reloaded or saved are kept with a
// digest of each line's text; a save writes an unchanged line, or the line
// that stands where a changed one stood, with that line's end, and a new
// line with the end most lines have.
#pragma once

#include <cstdint>
#include <string>

struct BufferFile;
struct TextBuffer;

// The file's line ends, in order (BUF_LINEENDS_* bytes), as
// buf_countlineends collects them.
using LineEndKinds = std::string;

// Keeps the ends of the file that the buffer now matches line for line,
// when they are not all of one kind; otherwise drops what was kept.
void buf_keeplineends(BufferFile* file, TextBuffer* buffer, const LineEndKinds& kinds);

// The end to write after each hard line of the buffer (the last one's
// included), matched against the kept ends; `style` where nothing was
// kept for the line. Empty when nothing is kept: every line takes style.
LineEndKinds buf_lineendsforwrite(const BufferFile* file, TextBuffer* buffer, uint8_t style);

// Frees what is kept (with the file record).
void buf_droplineends(BufferFile* file);
