// What a charstring's callothersubr and pop share with the interpreter:
// the arguments travel over the PostScript operand stack, and the font's
// OtherSubrs procedures run in the interpreter, so that the values they
// leave for "pop" are the real ones.
#pragma once

#include "fontconv/type1/font_subset.h"

enum OtherSubrTake : int { OTHERSUBR_REFUSED = -1, OTHERSUBR_OUT_OF_RANGE = 0, OTHERSUBR_OK = 1 };

// Pops k and n off the charstring stack. OTHERSUBR_OK when k names an
// entry of OtherSubrs and the n arguments are there; OTHERSUBR_OUT_OF_RANGE
// after "<who>: othersubr# is out of range: k" (the arguments stay where
// they are, their count unchecked); OTHERSUBR_REFUSED when the operands
// are missing (the glyph is refused).
OtherSubrTake OtherSubr_Take(FontSubset* s, const char* who, int32_t* k, int32_t* n);

// Moves the n top values to the interpreter's operand stack, topmost
// first, and returns them bottom first in args (at least n places).
void OtherSubr_PassArguments(FontSubset* s, int32_t n, float* args);

// Runs OtherSubrs[k] with systemdict and the font on the dictionary stack;
// an error it raises is reported through the interpreter's handleerror.
void OtherSubr_Run(FontSubset* s, int32_t k);

// Drops the interpreter's top object, if any (the flex height).
void OtherSubr_DropResult();

// "pop" of a rebuild: the interpreter's top number onto the charstring
// stack; an empty stack or another type is reported and pushes 0.
void OtherSubr_PopResult(FontSubset* s);
