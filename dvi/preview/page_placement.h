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
