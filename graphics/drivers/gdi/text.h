// Fonts and text on the device context, over FreeType, fontconfig and
// cairo-ft: a font is found by its family name (fonts added at run time
// included), glyphs are drawn by index at explicit advances, and the
// metrics the driver's text runs need are reported in logical units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

struct LogFont {
    int height = 0;      // < 0: em size, > 0: cell height (ascent + descent), logical units
    int width = 0;       // average character width in logical units; 0: natural
    int escapement = 0;  // baseline angle, tenths of a degree counter-clockwise
    int weight = 400;    // 100..900, 400 regular, 700 bold
    bool italic = false;
    std::string face_name;  // family name, at most 31 characters are used
};

struct FontData;  // the resolved face; defined in text.cpp

struct Font {
    std::shared_ptr<const FontData> data;
};

// Registers a font file for this process, so that CreateFontIndirect finds
// it by its family name. Returns the number of faces added (0 on failure).
int AddFontResource(const std::string& path);

// Resolves the family, weight and slant through fontconfig (which falls
// back to a similar family, as GDI's font mapper does); std::nullopt when
// no usable face is found at all.
std::optional<Font> CreateFontIndirect(const LogFont& log_font);
// The file of the face the font resolved to, and its family name.
std::string font_file(const Font& font);
std::string font_family(const Font& font);

Font SelectFont(DC& dc, const Font& font);  // the previous font (empty when none)

struct TextMetric {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int ave_char_width = 0;
};

// All false without a selected font.
bool GetTextMetrics(const DC& dc, TextMetric* out);
// Advance widths in logical units of codes first..last: byte codes as
// ExtTextOutA reads them, or 16-bit codes as ExtTextOutW does.
bool GetCharWidth32A(const DC& dc, unsigned first, unsigned last, int* widths);
bool GetCharWidth32W(const DC& dc, unsigned first, unsigned last, int* widths);

// Draws the codes from the reference point (x, y), whose meaning the text
// alignment gives (TA_BASELINE or the top of the cell). Glyph i+1 starts
// dx[i] logical units after glyph i along the baseline, or after glyph i's
// own advance without dx. Byte codes reach a symbol font as 0xF000 + code,
// other fonts as Windows-1252 characters; 16-bit codes are Unicode (or
// symbol) code points. With the background mode OPAQUE the text cell is
// filled with the background colour first. In GM_ADVANCED the world
// transform shapes the glyphs too; in GM_COMPATIBLE they stay upright
// whatever the map mode. False without a selected font.
bool ExtTextOutA(DC& dc, int x, int y, const char* text, int count, const int* dx);
bool ExtTextOutW(DC& dc, int x, int y, const std::uint16_t* text, int count, const int* dx);
bool TextOutA(DC& dc, int x, int y, const char* text, int count);
bool TextOutW(DC& dc, int x, int y, const std::uint16_t* text, int count);

}  // namespace pellix::gdi
