// The state one conversion shares between its steps: the font being
// built, the output glyphs' names and the code rows of the cmap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontconv/convert/convert_font_data.h"
#include "fontconv/convert/convert_to_ttf.h"
#include "fontconv/truetype/ttf_font.h"

constexpr int CONVERT_ROWS = 256;

// What the describing tables need of one output glyph.
// A length in font units as the tables hold it (16 bits), the nearest in
// range: a font's own numbers may be anything, and the sums and
// differences the tables are made of must stay within an int.
int32_t Convert_FUnits(double value);

struct ConvertGlyphMetrics {
    int32_t advance = 0;          // as written into hmtx
    bool hasOutline = false;
    int32_t box[4] = {};          // xMin, yMin, xMax, yMax of the outline
};

struct ConvertState {
    TTFFont* font = nullptr;
    bool openType = false;
    bool twoLevel = false;  // the encoding holds arrays: element index = high byte
    bool symbol = false;
    bool disableForceBold = true;  // ForceBold stays out of the CFF Private DICT
    std::vector<std::string> glyphNames;  // in glyph order
    std::vector<ConvertGlyphMetrics> glyphMetrics;  // in glyph order
    // A TrueType outline past the glyf table's 16-bit coordinates (or
    // steps between points), which the metrics above only hold at their ends.
    bool outlinePastRange = false;
    // One row of 256 glyph indices per high byte, made on first use.
    std::array<std::unique_ptr<uint16_t[]>, CONVERT_ROWS> rows;
    int32_t box[4] = {32000, 32000, -32000, -32000};  // xMin, yMin, xMax, yMax
};

// The row of a high byte, zero-filled on first use.
uint16_t* Convert_Row(ConvertState& state, int high);

// The glyphs and rows of a TrueType-outline font (glyf, loca, hmtx).
void Convert_TrueTypeGlyphs(ConvertState& state, const ConvertFontData& data, const PSObject& encoding);

// The 'CFF ' and hmtx tables of an OpenType font: 0, or the error of the
// table stream.
int32_t Add_CFFTable(ConvertState& state, PSDict* fontDict, const ConvertFontData& data,
                     const TTFConvertStyle& style, const std::string& fullName);
// The rows of an OpenType font, from its glyph names and the encoding.
void Convert_OpenTypeRows(ConvertState& state, const PSObject& encoding);

// The tables that describe the font as a whole: head, hhea, name, maxp,
// cmap, OS/2, post, and for TrueType outlines prep, cvt, gasp (or init)
// and fpgm.
void Convert_WriteTables(ConvertState& state, const ConvertFontData& data, const TTFConvertStyle& style,
                         const std::string& styleName, const std::string& fullName);
