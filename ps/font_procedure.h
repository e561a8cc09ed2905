// A font's own procedures (the OtherSubrs a Type 1 charstring calls) are
// code the font's author wrote: wherever the program runs them (drawing a
// glyph, converting or subsetting a font, long after the document that
// brought the font closed), they run as document content, behind the
// safe mode's file gate and on the content clock.
#pragma once

#include <cstdint>

#include "ps/object.h"

struct PSDict;

// Runs procedure with systemdict and font (when given) on the dictionary
// stack, as font programs expect, inside a document scope and as content.
// Outside any document the clock starts for this run alone, and a font
// that ran past it there is interrupted at once from then on. Returns the
// error it ended with (0: none); what to do with it is the caller's.
int32_t PS_RunFontProcedure(const PSObject& procedure, PSDict* font);
