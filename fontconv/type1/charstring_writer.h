// Writing charstrings into the record's output buffer: numbers in the
// Type 1 encoding (or, while Type2Numbers is set, the Type 2 one) and
// commands with their operands taken off the operand stack. Shared by the
// Type 1 rebuild and the Type 2 conversion.
//
// The buffer never overflows: the bytes that do not fit are dropped, and
// "ERROR: CharString is too long - will be truncated" is told once for
// the charstring.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

// Round half away from zero; values beyond the integer range (a division
// by zero in the font) are clamped rather than converted.
int32_t CS_Round(float value);

void CS_PutByte(FontSubset* s, int byte);
void CS_PutNumber(FontSubset* s, int32_t value);

// Writes the n top values (bottom one first, each rounded), then the
// command, and pops the n values. Commands from 32 on are escaped (12 and
// command - 32). Fewer than n values: "PDF-FontLoader Error stack
// underflow" and only what is there is written.
void CS_PutOp(FontSubset* s, int32_t n, int command);

// Starts a rebuilt charstring: the write position back to 0 and the
// leading bytes of "Pellix TeX".
void CS_StartOutput(FontSubset* s);

// A string object of type 0x87 (string with the used mark) in the current
// VM holding bytes, enciphered unless the font's charstrings are not; its
// value is none when memory runs out.
PSObject CS_SealedString(const FontSubset* s, const uint8_t* bytes, int32_t length);
