// What a charstring's callothersubr and pop share with the interpreter:
// the arguments travel over the PostScript operand stack, and the font's
// OtherSubrs procedures run in the interpreter, so that the values they
// leave for "pop" are the real ones.
#pragma once

#include "fontconv/type1/font_subset.h"

// Pops k and n off the charstring stack: true with both, false (after the
// message "<who>: othersubr# is out of range: k") when k names no entry of
// OtherSubrs; the arguments then stay where they are. A count beyond the
// stack refuses the glyph (false).
bool OtherSubr_Take(FontSubset* s, const char* who, int32_t* k, int32_t* n);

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
