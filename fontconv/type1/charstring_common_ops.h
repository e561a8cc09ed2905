// What the glyph rebuild and the Type 2 conversion do alike: the
// charstring operators that only compute or talk to the OtherSubrs, and a
// seac component joining the subset.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

// Runs div, callothersubr (through the walk's own callothersubr), pop and
// setcurrentpoint; any other command is reported as unknown.
void Charstring_CommonOp(FontSubset* s, int32_t command, void (*callothersubr)(FontSubset*));

// The CharStrings index of the glyph StandardEncoding names for a seac
// component's code, now marked as used; -1 when the font lacks it
// (reported under warning_head, the caller's message head) or the glyph
// was marked already.
int Charstring_TakeSeacComponent(FontSubset* s, int32_t code, const char* warning_head);
