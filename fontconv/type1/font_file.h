// Whole Type 1 fonts written back as font files: every glyph, as a Type 1
// program in PFA form (the private part eexec-enciphered, then the zeros
// trailer) or as a bare CFF font with Type 2 charstrings.
#pragma once

#include "ps/dict.h"
#include "ps/stream.h"

enum FontFileFormat { FONT_FILE_PFA, FONT_FILE_CFF };

// Writes font to out: true, or false after a message when the font lacks
// what a Type 1 font needs or nothing could be converted. New objects go
// into the current VM; the font's used marks are cleared again.
bool FontFile_Write(PSDict* font, FontFileFormat format, PSStream* out);
