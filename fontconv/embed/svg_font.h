// Type 1 fonts as SVG font elements: one glyph element per used glyph,
// its outline taken from the graphics machinery.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/path_element.h"
#include "ps/dict.h"
#include "ps/stream.h"

// The text a glyph stands for, as XML character data; empty when it
// stands for no character (the glyph is then named instead).
using SVGGlyphText = std::string (*)(PSDict* font, int32_t glyphName);

// A glyph of a letter and the accents the page sets over or under it,
// which the text reads as one character (é) or as the letter and its
// combining marks (ẋ̈).
struct SVGCompositeGlyph {
    // An accent whose origin lies (dx, dy) from the letter's, in glyph
    // units. An accent of another font (a maths accent over a letter)
    // comes as its outline in the letter's glyph units, already at its
    // place.
    struct Accent {
        int32_t glyph = -1;  // the glyph name id
        double dx = 0, dy = 0;
        std::vector<PathElement> outline;
    };
    std::string text;  // XML character data, as the text has it
    int32_t letter = -1;  // the glyph name id
    std::vector<Accent> accents;
};

// What the SVG writer has prepared about the font it dumps.
struct SVGFontFace {
    std::string fontName;
    std::string familyName;  // "_X_Name" is announced as "Name"
    int32_t weight = 400;
    bool italic = false;
    double unitsPerEm = 1000;
    SVGGlyphText glyphText = nullptr;  // none: every glyph is named
    std::vector<SVGCompositeGlyph> composites;
};

// Writes the font element of the glyphs of CharStrings that carry the
// used mark, in reverse dictionary order, each with its advance and its
// outline in glyph units, then the face's composite glyphs. 0; nothing is written after "SVG-WARNING:
// Inconsistent font: " when the font lacks CharStrings, Encoding, Private
// or Subrs.
int SVGWrite_DumpFont(PSDict* font, const SVGFontFace& face, PSStream* out);

// The pieces of a font element, for fonts whose glyphs come from
// elsewhere: the element with its font-face; a glyph element up to its
// outline (the caller writes the d attribute and "/>"), with its text as
// unicode or, without one, its name; the space glyph, the missing glyph
// and the end of the element.
void SVGWrite_BeginFont(const SVGFontFace& face, PSStream* out);
void SVGWrite_GlyphStart(const std::string& text, const char* name, double advance, PSStream* out);
void SVGWrite_EndFont(PSStream* out);
