// Writing a CFF font (Adobe Technical Note 5176): one font whose glyphs
// the Type 2 conversion has stored in NewCharStrings. Layout: header, Name
// INDEX, Top DICT INDEX, String INDEX, an empty Global Subr INDEX, charset
// (format 0), CharStrings INDEX and the Private DICT; no local subroutines,
// since every converted charstring is self-contained.
//
// Two variants: the PDF one writes the subset into a font stream; the
// OpenType one (given a CFFOpenType) writes every glyph into the "CFF "
// table of an OpenType font, with naming entries in the Top DICT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontconv/type1/cff_strings.h"
#include "fontconv/type1/font_subset.h"
#include "ps/stream.h"

// What the OpenType variant takes from the OpenType font being built.
struct CFFOpenType {
    std::string version;
    std::string full_name;
    std::string family_name;
    int32_t weight_class;   // usWeightClass
    int32_t bbox[4];        // xMin, yMin, xMax, yMax
    bool disable_force_bold;
};

// Writes the font: 1, or 0 after "WARNING: Inconsistent font: No FontName"
// (or when nothing was converted) with nothing written. The OpenType
// variant fills glyph_order (when given) with the name ids of the glyphs
// in CharStrings INDEX order, .notdef first.
int CFF_Write(FontSubset* s, PSDict* font, PSStream* out, const CFFOpenType* opentype,
              std::vector<int32_t>* glyph_order);

// The Private DICT of the font's Private dictionary; returns its size.
int CFF_Private(FontSubset* s, const CFFOpenType* opentype, std::vector<uint8_t>* buffer);

// The Top DICT with the given offsets; returns its size.
int CFF_TopDict(FontSubset* s, CFFStrings* strings, const CFFOpenType* opentype, PSDict* font, int32_t charset,
                int32_t charstrings, int32_t private_offset, int32_t private_size, std::vector<uint8_t>* buffer);

// A stored charstring deciphered (key 4330) without its lenIV leading bytes.
void CFF_PutCharString(std::vector<uint8_t>* buffer, const uint8_t* bytes, int32_t length, int32_t lenIV);
