// Type 1 font dictionaries to TrueType or OpenType font files, so that the
// system's text drawing can show TeX fonts as ordinary text.
//
// The output stream's file name decides the flavour: a name ending in
// ".otf" (any case) gives an OpenType font with a 'CFF ' table, anything
// else a TrueType-outline font with generated hints. One conversion runs
// at a time; its state is global and reset at the start of each.
#pragma once

#include <cstdint>
#include <string>

#include "ps/dict.h"
#include "ps/object.h"
#include "ps/stream.h"

// What the caller knows about the font beyond its dictionary.
struct TTFConvertStyle {
    std::string familyName;
    int32_t weight = 400;  // 500 and above count as bold
    int32_t italic = 0;    // non-zero counts as italic
};

// Converts the font and writes the whole font file to out. encoding is a
// 256-element array of names, or of 256-element name arrays (the element
// index then gives a character code's high byte). symbol: 1 maps the
// codes into the private area U+F000-U+F0FF. 0, or "invalidfont" after
// "Convert to TTF ERROR: Inconsistent font: " and the first missing item,
// with nothing written.
int32_t Convert_to_TTF(PSDict* fontDict, const PSObject& encoding, PSStream* out, int symbol,
                       const TTFConvertStyle& style);

// True when the output file name asks for an OpenType font.
bool Convert_IsOpenTypeName(const char* fileName);
