// The stem hints of one glyph, collected before its Type 2 conversion so
// that every stem can be declared once at the start of the charstring.
#pragma once

#include "fontconv/type1/font_subset.h"

// Index of the entry equal in all three values (reals compared exactly),
// or -1.
int Hint_Find(const FontSubset* s, int32_t kind, float position, float width);
// Adds the entry unless it is there already or the table is full (then
// the hint is dropped without a word: a glyph needs few of them).
void Hint_Add(FontSubset* s, int32_t kind, float position, float width);
// Orders the table: horizontal stems before vertical ones, each by
// position; the width plays no part.
void Hint_Sort(FontSubset* s);
void Hint_Clear(FontSubset* s);
