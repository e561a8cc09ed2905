// Where one paint put a page: hit-testing, the pointer position and the
// stop-point ranges of the pages work on these records.
#pragma once

struct PagePlacement {
    int page = 0;
    int first_stop = 0;  // index of the page's first stop point in the paint's list
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the page's full extent in window pixels
    float width_pt = 0, height_pt = 0;
};

// At most this many pages get a record per paint; one more record holds
// the end of the last page's stop points.
constexpr int PREVIEW_MAX_PLACEMENTS = 32;

// A stop point named by its page and its place among that page's stop
// points: it survives a repaint, which renumbers the paint's list.
struct PagePosition {
    int page = 0;
    int offset = 0;
    int index = 0;  // in the paint's stop-point list
};

// From (page, offset) to the index in the paint of `placements` (count
// records and the end marker after them): the page's first index plus the
// offset, kept inside the page. 0 when no record holds the page, else 1.
int Page_To_Slide_Pos(PagePosition* position, const PagePlacement* placements, int count);
// From the index to (page, offset): 1 when a page's range holds it; else
// the first record's page (0 without records), offset 0, and 0.
int Slide_To_Page_Pos(PagePosition* position, const PagePlacement* placements, int count);
