// The glyphs of a bitmap font as the writer embeds them in a Type 3 font:
// each glyph procedure is run once under a driver of its own that keeps
// what it paints, in the Type 3 font's glyph space (1000 units to the em).
//
// A glyph procedure may paint image masks only (what a bitmap glyph is);
// anything else it paints makes the capture fail.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/matrix.h"
#include "ps/dict.h"

// One image mask: its samples, rows from the top, a bit per sample and 0
// where it paints, and the unit square's map into glyph space.
struct Type3Mask {
    Matrix placement;
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
};

struct Type3Glyph {
    float width = 0;                 // the advance setcharwidth gave
    float bbox[4] = {0, 0, 0, 0};    // of the masks, whole units
    std::vector<Type3Mask> masks;
};

// Runs the font's BuildChar for code with glyph space scaled by scale
// (1000 x the font's unit size makes 1000 units the em). False, with a
// message, when the procedure fails or paints anything but image masks.
bool Type3_CaptureGlyph(PSDict* font, int code, float scale, Type3Glyph* glyph);
