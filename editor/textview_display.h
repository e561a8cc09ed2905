// The text view's display settings: the 24-entry palette, the syntax
// colouring switch, the display font and the cell metrics measured from
// it. All text windows share them; they live on the GUI thread.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>

// The fixed-pitch cell grid: width and height of "M", half a cell, and the
// x where text column 0 begins (a margin for markers left of it).
struct TextCell {
    int width = 10;
    int height = 10;
    int half = 5;
    int x0 = 10;
};
extern TextCell scr_cell;

constexpr int SCR_PALETTE_SIZE = 24;
// Palette entries with a fixed role.
enum : int {
    SCR_PLAIN_TEXT = 16,      // text when syntax colouring is off
    SCR_BACKGROUND = 17,
    SCR_SELECTED_TEXT = 18,
    SCR_SELECTION = 19,
    SCR_XREGION = 21,
    SCR_MARKS = 22,           // end-of-file, line-end and continuation marks
};
extern wxColour scr_palette[SCR_PALETTE_SIZE];
// TeX syntax colouring on (a buffer may still switch it off for itself).
extern bool scr_syntaxcolouring;
extern wxFont scr_displayfont;

// Palette defaults, default font and the cell measured; run once when the
// interpreter starts. Needs a running wx application.
void ScrInitDisplay();
void ScrInitColours();
// Entries 16..23 from the platform's window-text, window, highlight-text
// and highlight colours; 21 blends the highlight into the window colour.
void ScrApplySysColours();
// index 0..23 sets the entry; 24 or more switches syntax colouring on,
// below 0 off.
void ScrSetColour(int index, int r, int g, int b);
// 1 and the entry, or 0 for an index outside 0..23.
int ScrGetColour(int index, int* r, int* g, int* b);

// The 10-point teletype font.
void ScrInitFont();
// Measures "M" on the screen; warns when the font is not fixed-pitch.
void Calculate_Cell();
// face (cut to 63 bytes), pixel height |height|, weight, italic.
void ScrSetDisplayFont(const char* face, int height, int weight, int italic);
// The face and, through the pointers, pixel height, weight and italic flag.
void ScrGetDisplayFont(char face[64], int* height, int* weight, int* italic);
// The font dialog; 1 when the user chose a font, which is then in use.
int ScrChooseDisplayFont();

// Gives the editor's display operators these settings.
void TextView_InstallDisplayHooks();
