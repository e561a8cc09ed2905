// Choosing what is done to a font's glyphs and marking the subset: the
// glyphs of the used codes (and .notdef) get the used mark and are
// analysed, rebuilt or converted to Type 2 one by one, in order of first
// use; the names of the used glyphs give the subset prefix's number.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

enum SubsetWork : int {
    SUBSET_ANALYSE,  // the font's charstrings are kept; find what they need
    SUBSET_REBUILD,  // self-contained Type 1 charstrings (charstring_rebuild.h)
    SUBSET_TYPE2,    // Type 2 charstrings for CFF output (type2_convert.h)
};

// A multiple-master font (WeightVector, Blend and $Blend) cannot be kept
// as it is: its glyphs are always rebuilt.
bool FontSubset_IsMultipleMaster(PSDict* font);

// Rebuild when asked to always, or for a multiple-master font; Type 2 when
// fonts are compressed (CFF); else analyse.
SubsetWork FontSubset_ChooseWork(PSDict* font, bool always_recompute, bool compress_fonts);

// 256 flags of used codes, with the glyph name id of each code when the
// codes do not go through the font's Encoding (names: -1 for none).
struct UsedCodes {
    const uint8_t* used;
    const int32_t* names;  // or none: the font's Encoding names the glyphs
};

// Clears every used mark of the font (Subrs, Encoding, CharStrings), marks
// and works on the used glyphs of every table in turn, then on .notdef
// unless without_notdef (SVG fonts have none). SubsetTag becomes the CRC-32
// of the used glyph names (1 when that is 0).
void FontSubset_MarkUsed(FontSubset* s, const UsedCodes* tables, int count, SubsetWork work, bool without_notdef);
// The whole font: every glyph of CharStrings marked and worked on, and
// every Encoding element that names one of them marked, so that the
// written font keeps its encoding. No subset prefix (SubsetTag 0).
void FontSubset_MarkAll(FontSubset* s, SubsetWork work);
