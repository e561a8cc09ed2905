// The preview's layout record: every pixel position of the preview is
// computed from it. The slide is the strip of one row of pages (one page,
// or two side by side) with its margins; the window shows a part of it
// from the scroll origin on. Pure arithmetic, no window and no document.
#pragma once

// Field order is part of the record's meaning (the script and the
// position history read them by place), so it is kept as listed.
struct DVI_Slide {
    int first_page;          // 0-based index of the left page of the row shown
    float zoom;              // 1.0 at start
    float scale;             // pixels per point at zoom 1
    float pt_to_milli_inch;  // 1000 / 72
    int margin;              // pixels round the row of pages
    int gap;                 // pixels between the pages of a row
    int shadow;              // width of the page shadow
    int extra_pages;         // 0: one page per row, 1: two side by side
    int page_turn;           // scrolling past the row turns pages
    int page_width, page_height;    // pixels
    int scroll_x, scroll_y;         // slide position at the window's top-left
    int slide_width, slide_height;  // pixels
    int window_width, window_height;  // the client size
};

// The page size in big points; 595 x 595 until a document sets it.
struct SlidePageSize {
    float width = 595.0f;
    float height = 595.0f;
};

constexpr float SLIDE_MIN_ZOOM = 0.025f;
// No page may be wider than this many pixels: the toolkit's coordinates
// are short integers on some systems.
constexpr float SLIDE_MAX_PIXELS = 32000.0f;
constexpr float SLIDE_PT_TO_MILLI_INCH = 13.888889f;

void Init_Slide(DVI_Slide* slide, const SlidePageSize& page);
void Update_Slide_Size(DVI_Slide* slide, const SlidePageSize& page);
// A slide narrower than the window is centred (scroll x negative);
// otherwise both origins are kept inside the slide.
void Clamp_Slide_Origin(DVI_Slide* slide);

// The zoom a request becomes: at most SLIDE_MAX_PIXELS across the page,
// at least SLIDE_MIN_ZOOM. *upper receives the bound.
float Slide_Bounded_Zoom(const DVI_Slide& slide, const SlidePageSize& page, float requested, float* upper);

// Zoom kinds of Slide_Fit_Zoom.
enum SlideFit { SLIDE_FIT_WIDTH = 1, SLIDE_FIT_HEIGHT = 2 };
// The zoom that fits the row's width (1), the page height (2) or, for any
// other kind, the whole page into the window.
float Slide_Fit_Zoom(const DVI_Slide& slide, const SlidePageSize& page, int kind);

// The window centre in unzoomed slide pixels.
void Slide_View_Center(const DVI_Slide& slide, int out[2]);

// The scroll-bar settings DVIScrollUpdateBars gives the window.
struct SlideBars {
    int v_position, v_thumb, v_range;
    int h_position, h_thumb, h_range;
};
SlideBars Slide_Bars(const DVI_Slide& slide);

// Scroll kinds: 0 to an absolute position, +-1 a line, +-2 a page,
// +-3 to the end or the start.
enum SlideScroll {
    SCROLL_TO = 0, SCROLL_LINE_DOWN = 1, SCROLL_LINE_UP = -1, SCROLL_PAGE_DOWN = 2, SCROLL_PAGE_UP = -2,
    SCROLL_BOTTOM = 3, SCROLL_TOP = -3
};
// The step a scroll request makes from bar position pos: size is the
// client extent in that direction, range the bar range less the thumb.
// A page step is long (four fifths of the window) when value is non-zero.
int Slide_Scroll_Step(int kind, int value, int size, int pos, int range);

// Where the pages of one paint go: each page's top-left corner in window
// pixels, row by row, from the first page on, until a row starts at or
// below the window's bottom. A left place of -1 (two pages per row,
// first page 0) stays empty. With page turning off only one row is laid
// out. The callback returns false when the page does not exist, which
// ends the rows (a missing left page only leaves its place empty).
// With `height` (a page's height in pixels), a row after the first ends
// below its tallest page, so that pages of their own paper (standalone's
// pictures) do not overlap; the first row is the slide's.
using SlidePagePlacer = bool (*)(void* context, int page, int x, int y);
using SlidePageHeight = int (*)(void* context, int page);
void Slide_Place_Pages(const DVI_Slide& slide, SlidePagePlacer place, void* context,
                       SlidePageHeight height = nullptr);
