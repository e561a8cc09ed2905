// Unicode values of the StandardEncoding codes, from the Adobe Glyph List.
#pragma once

#include <cstdint>

// The Unicode value of the glyph StandardEncoding puts at code, or 0 for
// a code whose entry is .notdef. Two values follow Windows' text drawing
// rather than the list: fraction is U+2215 and periodcentered U+2219.
uint16_t Convert_StandardUnicode(int code);
