// Writing a font dictionary back out as a Type 1 font program (Adobe Type
// 1 Font Format, chapter 2): the clear part, then the Private dictionary
// and the CharStrings, for PDF output in an eexec-enciphered part. Only
// glyphs with the used mark are written, so the output is the subset the
// marking and rebuilding prepared. Charstrings and subroutines are written
// in their raw form (length, RD, bytes).
#pragma once

#include <cstdint>
#include <cstring>

#include "fontconv/type1/font_subset.h"
#include "ps/stream.h"

// Writes the font program of font (a dictionary object) to out; with
// eexec the private part is enciphered (key 55665, leading bytes "JUY!")
// and ends with "mark currentfile closefile". Returns the length of the
// clear part: out's position where the private part begins. With hex the
// enciphered part is written as hexadecimal text (a PFA font), else as
// binary bytes (a PDF font stream).
int32_t Dump_Font(FontSubset* s, const PSObject& font, PSStream* out, bool eexec, bool hex = false);

// Writes one value of the dictionary tree; key is the name id it is
// stored under (0 at the top level) and selects the forms of CharStrings,
// Encoding, Subrs and the top-level dictionary.
void Dump_Object(FontSubset* s, int32_t key, const PSObject& value, PSStream* out);

// Writes text (a C string) to out as it is.
inline void Dump_Text(PSStream* out, const char* text) { PS_write(out, text, static_cast<int>(std::strlen(text))); }
