/*
 * Keeps the settings that the text views paint with: the palette, the syntax colouring switch, the
 * font and the cell sizes measured from it. ScrInitDisplay fills them once, and later changes come
 * through the functions that TextView_InstallDisplayHooks hands to the editor. A new font from a
 * script or from the dialog is measured again at once, because painting, mouse hits and caret
 * placement all calculate with scr_cell. Nothing here repaints a window; the functions change only
 * the shared values.
 */
#include "editor/textview_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/fontdlg.h>
#include <wx/settings.h>

#include "editor/psedit_state.h"
#include "ps/message.h"

TextCell scr_cell;
wxColour scr_palette[SCR_PALETTE_SIZE];
bool scr_syntaxcolouring = true;
wxFont scr_displayfont;

namespace {
// The pixel height the script asked for; the toolkit keeps fonts by point
// size and may give back a pixel less.
int asked_height = 0;
}  // namespace

namespace {

struct FixedColour {
    int index;
    unsigned char r, g, b;
};

// The syntax colours by parser attribute: 0 unknown command, 1-2 braces,
// 4 math, 9 plain, 12 other characters, 13 known commands, 14 comments,
// 15 misspelled words.
const FixedColour fixed_colours[] = {
    {0, 255, 0, 0},   {1, 0, 128, 0},  {2, 0, 128, 0},   {3, 0, 255, 0},    {4, 0, 0, 255},
    {6, 0, 255, 0},   {7, 0, 255, 0},  {8, 0, 255, 0},   {9, 255, 255, 0},  {12, 0, 0, 128},
    {13, 128, 0, 0},  {14, 0, 0, 128}, {15, 255, 0, 255},
};

// The partial extents are running totals, so the second one for "Mi" is the width of both letters
// together. In a fixed-pitch font it is twice the first: 8 and 16 pass, while 8 and 11 give the
// warning. The cell is taken from "M" either way.
void measure_on(wxDC& dc) {
    dc.SetFont(scr_displayfont);
    wxArrayInt widths;
    dc.GetPartialTextExtents("Mi", widths);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent("M", &w, &h);
    const int first = widths.size() > 0 ? widths[0] : w;
    const int both = widths.size() > 1 ? widths[1] : 2 * first;
    if (2 * first != both) {
        char detail[64];
        std::snprintf(detail, sizeof detail, " w=%d, w2=%d", first, both);
        PS_Message("WARNING: TeXEdit::Calculate_Cell() - ", detail);
    }
    // Width and height stay at least 1 because view sizes and mouse positions are divided by them.
    scr_cell.width = first > 0 ? first : 1;
    scr_cell.height = h > 0 ? h : 1;
    scr_cell.half = scr_cell.width / 2;
    // A width of 8 gives 4 * 2 + 8 + 2 = 18, and an odd width of 9 gives 4 * 2 + 9 + 2 = 19.
    scr_cell.x0 = scr_cell.half * 2 + scr_cell.width + 2;
}

}  // namespace

void ScrInitColours() {
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // Entries 5, 10 and 11 are set by neither of the steps below and keep this colour.
    for (wxColour& entry : scr_palette) entry = text;
    ScrApplySysColours();
    for (const FixedColour& c : fixed_colours) scr_palette[c.index] = wxColour(c.r, c.g, c.b);
}

void ScrApplySysColours() {
    scr_palette[16] = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    scr_palette[17] = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    scr_palette[18] = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    scr_palette[19] = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    scr_palette[20] = scr_palette[16];
    const wxColour& h = scr_palette[19];
    const wxColour& w = scr_palette[17];
    // One part highlight to five parts window: components 0 and 255 give 1275 / 6 = 212. Entries
    // 17 and 19 must already hold the new system colours.
    scr_palette[21] = wxColour((h.Red() + 5 * w.Red()) / 6, (h.Green() + 5 * w.Green()) / 6,
                               (h.Blue() + 5 * w.Blue()) / 6);
    scr_palette[22] = scr_palette[19];
    scr_palette[23] = scr_palette[17];
}

// An index outside the palette works only as the switch, and r, g and b are then ignored. Inside
// it each component keeps its low byte, so 256 becomes 0.
void ScrSetColour(int index, int r, int g, int b) {
    if (index >= SCR_PALETTE_SIZE) scr_syntaxcolouring = true;
    else if (index < 0) scr_syntaxcolouring = false;
    else scr_palette[index] = wxColour(r & 255, g & 255, b & 255);
}

// On a result of 0 the three outputs are left untouched.
int ScrGetColour(int index, int* r, int* g, int* b) {
    if (index < 0 || index >= SCR_PALETTE_SIZE) return 0;
    *r = scr_palette[index].Red();
    *g = scr_palette[index].Green();
    *b = scr_palette[index].Blue();
    return 1;
}

// This leaves scr_cell as it was, so Calculate_Cell has to follow.
void ScrInitFont() {
    scr_displayfont = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    asked_height = 0;
}

void Calculate_Cell() {
    wxScreenDC dc;
    measure_on(dc);
}

void ScrSetDisplayFont(const char* face, int height, int weight, int italic) {
    char name[64] = {};
    std::strncpy(name, face ? face : "", 63);
    // A width of 0 leaves the character width to the font matching. A weight of 0 or less keeps
    // the toolkit's default.
    wxFontInfo info(wxSize(0, std::abs(height)));
    info.FaceName(wxString::FromUTF8(name)).Italic(italic != 0);
    if (weight > 0) info.Weight(weight);
    scr_displayfont = wxFont(info);
    asked_height = std::abs(height);
    Calculate_Cell();
}

void ScrGetDisplayFont(char face[64], int* height, int* weight, int* italic) {
    std::memset(face, 0, 64);
    std::strncpy(face, scr_displayfont.GetFaceName().utf8_str(), 63);
    *height = asked_height ? asked_height : scr_displayfont.GetPixelSize().y;
    *weight = scr_displayfont.GetNumericWeight();
    *italic = scr_displayfont.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
}

int ScrChooseDisplayFont() {
    wxFontData data;
    data.SetInitialFont(scr_displayfont);
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxFontDialog dialog(owner, data);
    dialog.SetTitle("Choose font for displaying source files.");
    if (dialog.ShowModal() != wxID_OK) return 0;
    scr_displayfont = dialog.GetFontData().GetChosenFont();
    // The chosen font now speaks for its own size; otherwise ScrGetDisplayFont would go on
    // reporting the height a script had asked for.
    asked_height = 0;
    Calculate_Cell();
    PS_Message("INFO: Selected font: ", scr_displayfont.GetNativeFontInfoDesc().utf8_str());
    PS_Message("INFO: Selected font: ", scr_displayfont.GetNativeFontInfoUserDesc().utf8_str());
    return 1;
}

void ScrInitDisplay() {
    ScrInitColours();
    ScrInitFont();
    Calculate_Cell();
}

void TextView_InstallDisplayHooks() {
    PSEditDisplayHooks hooks{};
    hooks.set_colour = ScrSetColour;
    hooks.get_colour = ScrGetColour;
    hooks.apply_system_colours = ScrApplySysColours;
    hooks.choose_font = ScrChooseDisplayFont;
    hooks.get_font = ScrGetDisplayFont;
    hooks.set_font = ScrSetDisplayFont;
    PSEdit_SetDisplayHooks(hooks);
}
