// Rebuilding Type 1 glyphs into self-contained charstrings: subroutine
// calls expanded in place, flex and hint replacement turned into calls of
// five fixed subroutines, and each group of replacement hints moved into a
// new subroutine of its own, shared by every glyph with the same group.
// The rebuilt font then needs only NewSubrs as its Subrs.
//
// NewSubrs, when made, begins with the fixed subroutines:
//   0  3 0 callothersubr pop pop setcurrentpoint return   (flex end)
//   1  0 1 callothersubr return                           (flex start)
//   2  0 2 callothersubr return                           (flex point)
//   3  return
//   4  1 3 callothersubr pop callsubr return              (hint replacement:
//      "index 4 callsubr" asks othersubr 3, then calls the group's entry)
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

constexpr int32_t NEW_SUBRS_FIXED = 5;
// Largest new subroutine, leading bytes included: a group of hints is a
// few dozen bytes; more is refused and the hints stay in the glyph.
constexpr int32_t NEW_SUBR_MAX_BYTES = 1024;

enum RebuildResult : int { REBUILD_END = -1, REBUILD_ENDCHAR = 0, REBUILD_SEAC = 2 };

// Turns OutBuffer[start, end) into a new subroutine (or finds the equal
// one) and writes "index 4 callsubr" in its place: true. A group too long or a
// full NewSubrs is reported and stays where it is: false.
bool MakeSubr(FontSubset* s, int32_t start, int32_t end);

// Makes NewSubrs with its fixed entries unless it exists: true when it
// exists afterwards.
bool NewSubrs_Ensure(FontSubset* s);

// Rebuilds one stored charstring into OutBuffer: REBUILD_END, or
// REBUILD_SEAC after a seac was written, its base and accent codes left
// on the operand stack (accent on top).
int RecomputeCharString(FontSubset* s, const uint8_t* bytes, int32_t length);

// Rebuilds the glyph at entry index of CharStrings into NewCharStrings;
// the base and accent of a seac join the subset and are rebuilt too.
void RecomputeGlyph(FontSubset* s, int32_t index);

// Stores OutBuffer as the glyph's rebuilt charstring in NewCharStrings
// (made on the first glyph): false after "VMERROR Can't allocate new
// CharString".
bool NewCharStrings_Store(FontSubset* s, PSKey name);
