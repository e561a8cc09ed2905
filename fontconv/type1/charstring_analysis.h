// Walking a Type 1 charstring without writing anything, to learn what a
// glyph needs (Adobe Type 1 Font Format, chapter 6).
//
// Mode ANALYSE_MARK puts the used mark on every subroutine the glyph calls
// and on the base and accent glyphs of a seac (walked in turn), and on
// subroutine 3 when hints are replaced. Mode ANALYSE_HINTS collects the
// glyph's stem hints into the hint table and counts hint replacements,
// running OtherSubrs procedures above 3 in the interpreter.
//
// Faults in a charstring are reported and never stop the caller; a glyph
// that passes a limit (operand stack, subroutine nesting) is refused and
// its walk ends there.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"
#include "graphics/charstring.h"

enum AnalyseMode : int { ANALYSE_MARK = 0, ANALYSE_HINTS = 1 };

// Subroutines nest as deep as the drawing interpreter lets them; deeper
// is a loop.
constexpr int32_t FONT_SUBSET_MAX_NESTING = CHARSTRING_MAX_NESTING;

// Walks one stored (enciphered) charstring. Callers empty the operand
// stack before a glyph.
void ProcessString(FontSubset* s, const uint8_t* bytes, int32_t length, int mode);

// Walks the glyph stored under name id in CharStrings from a clean state
// (stack, nesting, refusal): what the subset step does for each glyph.
// The interpreter's operand stack is left as deep as it was found.
void ProcessGlyph(FontSubset* s, int32_t name, int mode);
