// Drawing one DVI page of the preview's document through the interpreter
// and the current output driver: the DVI page interpreter's calls become
// the DVI prolog's procedures, which paint through the graphics family.
// The interpreter must be started with the graphics family.
#pragma once

namespace pellix::gdi {
class DeviceContext;
}

// Loads, once, what DVI pages are drawn with: a page set-up, the font
// procedures and the DVI prolog, kept in a dictionary of their own so
// the program's prolog sees none of their names. 1 when all loaded.
int Preview_Prepare_Pages();

// How a page went: whether the device refused it (its BeginPage or
// EndPage failed, a printer out of paper, say, which has told the user
// already), and whether the page's PostScript ran past its time limit (the
// page is drawn without the rest of it).
struct PagePlayed {
    bool refused = false;
    bool timed_out = false;
};

// Renders page (0-based) of the current document at zoom through the
// current driver, between its BeginPage and EndPage; origin is the
// page's top-left corner in pixels of the context, none for a device
// that places pages itself. A page whose start is not known goes to the
// script's "DVIPageFault" instead.
PagePlayed Play_DVI_Page(int page, float zoom, int* origin);

// Draws the page with the "Display" device on dc, the page's top-left
// corner at origin (none: 0, 0). With to_cache the drawing goes into a
// page image of the page cache, and figures the prolog draws through the
// rendered-image cache are kept or restored there. 0 when another drawing
// holds the driver (nothing is drawn then), else 1.
int App_Paint(pellix::gdi::DeviceContext* dc, int to_cache, int page, int* origin);

// While the program is idle: loads one font the document's pages met so
// far that no page has loaded yet, at the zoom shown, so that the first
// page drawn with it does not wait for it (a Type 1 font takes some 10
// ms). Not while a page is drawn or PostScript runs. True when one was
// loaded.
bool Preview_Load_Font_Ahead();

// While one lives, the pages drawn make no bitmap font: the window's paint
// would show nothing for the second or more that mktexpk takes. The page
// is drawn with the fonts there are; a font left out is made after the
// paint by Preview_Make_Deferred_Font.
class DeferBitmapFonts {
public:
    DeferBitmapFonts();
    ~DeferBitmapFonts();
    DeferBitmapFonts(const DeferBitmapFonts&) = delete;
    DeferBitmapFonts& operator=(const DeferBitmapFonts&) = delete;

private:
    bool before_;
};

// While the program is idle: makes one bitmap font that a paint left out,
// at the resolution the paint asked for (Lokadis's state notifier tells
// the user meanwhile), and has the pages drawn again. Not while a page is
// drawn or PostScript runs. True when one was made (or its make failed:
// the pages then draw as well as they can, not waiting again).
bool Preview_Make_Deferred_Font();

// Whether App_Paint is running (a nested paint must wait).
bool App_Painting();
