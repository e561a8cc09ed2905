// The show engine: drawing or measuring a run of character codes with the
// current font record, by its kind.
//
// Outline fonts become paths glyph by glyph and are filled (or stroked,
// PaintType 2); procedure fonts run BuildGlyph or BuildChar; composite
// fonts select each descendant in turn; device fonts go to the driver's
// TextOut in one call per run. Filled outline glyphs are painted from the
// glyph cache when the driver sets glyphs into pixels itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct PSDict;

// Runs longer than this are shown in pieces of this size.
constexpr int32_t SHOW_RUN_BYTES = 256;

struct ShowState {
    float char_width[2];       // procedure fonts: from setcharwidth / setcachedevice, device space
    int32_t stringwidth_depth; // above 0 while a procedure font is measured
    float funit;               // 1 / units of the last device font shown
    float device_ctm[4];       // a b c d of the CTM at the last SelectFont
    int32_t filling_glyph;     // set while an outline glyph is filled, for drivers that rasterise glyphs apart
    // While a procedure font's glyph procedure draws: above 0, the glyph's
    // origin in device space, and whether the procedure called
    // setcachedevice (a glyph a cache may keep), for drivers that set a
    // glyph's bitmaps into pixels as its cached image.
    int32_t glyph_procedure;
    float glyph_origin[2];
    int32_t glyph_cached;
};
extern ShowState PS_Show;

// The dictionary of the current font: the one set by setfont, else that of
// the current font record; none without either.
PSDict* Show_CurrentFontDict();

// Shows bytes (or, without bytes, the glyph whose name id is glyph_name)
// with the current font. draw 0 only measures: the current point still
// moves for outline and procedure fonts. The advance in user space goes
// to x_advance and y_advance when both are given. A positive
// width_override replaces a device-font run's advance. 0 or an error id.
int32_t Show_String(const uint8_t* bytes, int32_t count, int32_t glyph_name, int draw, float* x_advance,
                    float* y_advance, float width_override);

// awidthshow: after each byte equal to code the current point moves by
// (cx + ax, cy + ay), after the others by (ax, ay). 0, "invalidfont"
// without a current font, or the engine's error.
int32_t PS_awidthshow(const uint8_t* bytes, int32_t count, int32_t code, float cx, float cy, float ax, float ay);

// xshow, yshow and xyshow: each character is drawn at the current point,
// which then moves from where the character began by the character's
// displacement in user space, not by its width: the next `per_char`
// values (x for xshow, y for yshow, x and y for xyshow). 0, "invalidfont"
// without a current font, "rangecheck" when the values run out, or the
// engine's error.
enum class ShowAxes { x, y, xy };
int32_t PS_displacedshow(const uint8_t* bytes, int32_t count, const float* values, size_t value_count, ShowAxes axes);

// Draws bytes at the user-space point (x, y), for the DVI renderer. While
// the scanner collects a procedure body the run is appended to it as
// "x y moveto (bytes) show". 1, or 0 when the path has no room.
int Show_StringAt(float x, float y, const uint8_t* bytes, int32_t count, float width_override);
