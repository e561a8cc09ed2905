// Glyph bitmaps kept across shows, pages and documents for the outputs
// that set glyphs into pixels themselves (the screen, page images and
// printing through bitmaps): a glyph's outline runs through its
// charstring and the rasteriser once per font, device matrix and
// sub-pixel phase, and every later show of it paints the bitmap.
//
// A bitmap depends on nothing but its key: the outline is built with its
// origin at the phase inside one pixel, so a glyph drawn from the cache
// has the pixels the same glyph drawn afresh has. The memory the bitmaps
// take is bounded by the cache limit ("setcachelimit"); the least
// recently painted go first. A limit of 0 keeps nothing, and every glyph
// is then set afresh the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sub-pixel phases per pixel on each axis: a glyph's origin is placed to
// a quarter pixel.
constexpr int GLYPH_PHASES = 4;

struct GlyphKey {
    uint64_t font;        // the font record's cache identity, never reused
    int32_t glyph;        // a code (0..255), or 256 + the name id of a glyph shown by name
    uint32_t matrix[4];   // the bits of the glyph-to-pixel matrix's a, b, c, d
    uint8_t phase[2];     // the origin's position inside its pixel, in 1 / GLYPH_PHASES
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphBitmap {
    int x0 = 0, y0 = 0;         // the bitmap's top-left pixel, relative to the origin's pixel
    int width = 0, height = 0;  // 0 for a glyph that paints nothing
    int stride = 0;             // bytes per row
    std::vector<uint8_t> alpha; // 0 or 255 per pixel
    float advance[2] = {0, 0};  // the current point's movement, device units
};

// The bitmap under the key, or none; a hit counts as a use.
const GlyphBitmap* GlyphCache_Find(const GlyphKey& key);
// Keeps a bitmap just made under the key when the limit leaves room for
// it (dropping the least recently used ones), and returns where it now
// lives: in the cache, its contents moved there, or `made` itself when it
// was not kept. Valid until the next call of this module.
const GlyphBitmap* GlyphCache_Keep(const GlyphKey& key, GlyphBitmap* made);

// The bound in bytes; a negative limit counts as 0. Lowering it drops
// bitmaps at once.
void GlyphCache_SetLimit(int64_t bytes);
int64_t GlyphCache_Limit();
void GlyphCache_Clear();

struct GlyphCacheStats {
    int64_t bytes;      // memory the kept bitmaps take
    size_t glyphs;      // bitmaps kept
    size_t fonts;       // distinct font and matrix pairs among them
    uint64_t hits, misses;
};
GlyphCacheStats GlyphCache_Stats();

// A new cache identity for a font record.
uint64_t GlyphCache_NewFont();
