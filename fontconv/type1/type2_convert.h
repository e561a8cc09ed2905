// Converting Type 1 glyphs into self-contained Type 2 charstrings (Adobe
// Technical Note 5177) for CFF fonts: subroutines expanded in place, the
// side bearing folded into the first move, every stem declared once at
// the start (hstemhm/vstemhm when hints are replaced), hint replacement as
// hintmask, flex as the flex operator, seac as endchar with four operands.
// The result is stored enciphered, like a Type 1 charstring with lenIV
// leading bytes, in NewCharStrings, where the CFF writer reads it back.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

// Converts the glyph at entry index of CharStrings: true when it was
// stored. In the PDF path the base and accent of a seac join the subset
// and are converted too; the OpenType path converts every glyph itself.
bool RecomputeGlyphToT2(FontSubset* s, int32_t index);

// Converts one stored charstring into OutBuffer: REBUILD_END (end of data
// or return), REBUILD_ENDCHAR, or REBUILD_SEAC with the base and accent
// codes left on the operand stack (accent on top).
int RecomputeCharStringToT2(FontSubset* s, const uint8_t* bytes, int32_t length);

// Marks a hint of the table as active in HintMask (only while hints are
// replaced); a hint the table lacks is reported.
void Hint_Mark(FontSubset* s, int32_t kind, float position, float width);
// Every stem of the sorted table, each edge relative to the previous one.
void T2_PutHints(FontSubset* s);
// hintmask and the active hints, when hints are replaced and some marked.
void T2_PutHintMask(FontSubset* s);
