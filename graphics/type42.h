// TrueType glyph outlines for Type 42 fonts (the "glyf" table as OpenType
// defines it).
//
// The font's sfnts strings are read as one byte sequence through
// T42Source (the last byte of an odd-length string is padding and is
// skipped). Glyph data comes from the font's GlyphDirectory when the
// caller offers one, else from loca/glyf. Outlines are appended through a
// PathBuilder in font units (the caller's CTM scales them); quadratic
// segments become cubic curves. Glyphs the reader cannot draw (an index
// beyond numGlyphs, data missing or broken, too many points, components
// nested too deep) draw the missing-glyph box instead: an em square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/path_build.h"

// A simple glyph may have this many points; a bigger one is refused.
constexpr int T42_MAX_POINTS = 2000;
// Components may nest this deep; deeper means a glyph that refers to
// itself, directly or through others.
constexpr int T42_MAX_COMPOSITE_DEPTH = 8;

// The sfnts bytes: pieces in order, padding already left out of the
// lengths.
struct T42Source {
    std::vector<const uint8_t*> pieces;
    std::vector<size_t> lengths;
    size_t total = 0;
};
// Adds a string of sfnts; an odd length loses its last (padding) byte.
void T42Source_AddString(T42Source* source, const uint8_t* bytes, size_t length);
// Copies length bytes from offset; false when they run past the end.
bool T42Source_Read(const T42Source* source, size_t offset, uint8_t* out, size_t length);

// What GlyphDirectory gives for a glyph index.
enum class T42DirectoryGlyph { Found, Absent, NotString };

struct T42Font {
    const T42Source* source;
    // Offsets and lengths in the sfnts bytes (0 when the table is absent).
    uint32_t loca_offset, loca_length, glyf_offset, glyf_length, hmtx_offset, hmtx_length;
    uint32_t hhea_offset, head_offset, maxp_offset;
    int32_t num_glyphs;
    int32_t units_per_em;
    int32_t index_to_loc_format;  // 0 short offsets, 1 long
    int32_t number_of_hmetrics;
    // GlyphDirectory: none (null lookup) means loca/glyf.
    void* directory_context;
    T42DirectoryGlyph (*directory_lookup)(void* context, int32_t index, const uint8_t** bytes, size_t* length);
};

// Big-endian reads at a position of a byte range; 0 past its end.
uint16_t Stream_GetU16(const uint8_t* bytes, size_t length, size_t position);
uint32_t Stream_GetU32(const uint8_t* bytes, size_t length, size_t position);
// A 2.14 fixed number.
float F2Dot14_ToFloat(int16_t v);

// Reads the table directory and the header values of head, hhea and maxp
// into font (its source set by the caller). Oddities are reported and the
// reading goes on.
void T42_ReadTables(T42Font* font);

// Draws glyph index at (dx, dy) with the component transform {a, b, c, d}
// (none: identity) and returns its advance width in font units. depth:
// 0 for a glyph of the text, 1 and up for components.
int32_t T42_DrawGlyph(const T42Font* font, const PathBuilder& path, int32_t index, int32_t dx, int32_t dy,
                      const float* transform, int depth = 0);
// Draws the contours of a simple glyph's data (from its header on).
void T42_DrawSimpleGlyph(const T42Font* font, const PathBuilder& path, const uint8_t* glyph, size_t length,
                         int32_t dx, int32_t dy, const float* transform);
// The hmtx advance of glyph min(index, numberOfHMetrics - 1).
int32_t T42_AdvanceWidth(const T42Font* font, int32_t index);
// The missing-glyph box at the current point; returns unitsPerEm.
int32_t T42_NotdefBox(const T42Font* font, const PathBuilder& path);
