// The advance width a Type 1 glyph program declares: the wx of the hsbw
// or sbw that opens its charstring, in glyph units.
#pragma once

#include <cstdint>

#include "ps/dict.h"

// The width of glyph `name` in the font's CharStrings: true with *width
// set, or false when the font has no such glyph or its charstring opens
// with no side bearing command. lenIV comes from the Private dictionary.
bool Type1_GlyphWidth(PSDict* font, int32_t name, float* width);
