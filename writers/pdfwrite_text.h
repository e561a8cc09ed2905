// Text as text: the show engine's runs in the current device font become
// BT ... ET text objects with a text matrix, relative positions and TJ
// arrays (PDF, PostScript), or text and tspan elements (SVG).
#pragma once

#include "graphics/matrix.h"

struct PDFFontResource;

struct PDFTextState {
    bool object_open;  // PDF/PS: a BT without its ET; SVG: a <text>
    bool array_open;   // PDF/PS: a "[" without its "]TJ"; SVG: a <tspan>
    Matrix matrix;     // the current text matrix
    float position[2]; // the last Td position within the text object
    float array_y, array_end_x;  // text space
    PDFFontResource* font;       // the current font resource
    unsigned svg_color;          // the fill colour of the open SVG tspan
};

extern PDFTextState PDFWrite_Text;

// A new document or page: nothing open, no current font.
void PDFWrite_ResetText();

// Driver slot 8: the graphics state's font becomes the current font.
int PDFWrite_SelectFont();
// Driver slot 10: a run in the current font at the graphics state's
// current point; (dx, dy) is its advance in user space.
int PDFWrite_TextOut(float x, float y, const char* bytes, int length, float dx, float dy);
// Closes what text is open; every painting operation calls it first.
void PDFWrite_EndText();
// PDF/PS: ends the open TJ array, keeping the text object; operators such
// as a colour change may stand only between arrays.
void PDFWrite_CloseTextArray();
// A font change within the text: a text object opened when none is, the
// font registered and selected.
void PDFWrite_SetFontRun();
void PDFWrite_ShowText(const unsigned char* bytes, int length, float dx, float dy);
// The bytes marked used in the current font, then written as a string.
void PDFWrite_PutShowBytes(const unsigned char* bytes, int length);

// SVG text runs, glyph texts and the glyph maps the prolog supplies.
void SVGWrite_TextOut(const unsigned char* bytes, int length, float dx, float dy);
// The XML text of a glyph name; one static buffer valid until the next call.
const char* SVGWrite_MapGlyph(const char* name, const PDFFontResource* font);
// Runs "PDF.LoadToUnicodeMap": 1 with the two dictionaries kept, else 0.
int PDFWrite_LoadUnicodeMaps();
// The dictionaries the last PDFWrite_LoadUnicodeMaps obtained, or none.
struct PSDict;
PSDict* PDFWrite_GlyphMap();
PSDict* PDFWrite_NoCMapNeeded();
void PDFWrite_ForgetUnicodeMaps();
