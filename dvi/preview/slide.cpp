/*
 * Computes page sizes, zooms, scroll limits and page corners for the preview by arithmetic on the
 * layout record. A change of zoom, page size or pages per row goes through Update_Slide_Size
 * first, since Clamp_Slide_Origin limits the scroll origin by the slide size found there.
 * Slide_Bars and Slide_Place_Pages then read both results. No state is kept between calls outside
 * the record.
 */
#include "dvi/preview/slide.h"

#include <algorithm>

// The window size is not set here, yet clamping and fitting read it. The sizes match
// Update_Slide_Size at zoom 1 with one page: 595 points give 1190 pixels, 1206 with margins.
void Init_Slide(DVI_Slide* s, const SlidePageSize& page) {
    s->first_page = 0;
    s->zoom = 1.0f;
    s->scale = 2.0f;
    s->pt_to_milli_inch = SLIDE_PT_TO_MILLI_INCH;
    s->margin = 8;
    s->gap = 8;
    s->shadow = 5;
    s->extra_pages = 0;
    s->page_turn = 1;
    s->page_width = static_cast<int>(page.width * 2);
    s->page_height = static_cast<int>(page.height * 2);
    s->slide_width = s->page_width + 16;
    s->slide_height = s->page_height + 16;
    s->scroll_x = s->scroll_y = 0;
}

void Update_Slide_Size(DVI_Slide* s, const SlidePageSize& page) {
    s->page_width = static_cast<int>(s->scale * page.width * s->zoom);
    s->page_height = static_cast<int>(s->zoom * (s->scale * page.height));
    s->slide_width = (s->page_width + s->gap) * s->extra_pages + 2 * s->margin + s->page_width;
    s->slide_height = s->page_height + 2 * s->margin;
}

void Clamp_Slide_Origin(DVI_Slide* s) {
    // Also keeps the upper limit below from going negative, which std::clamp does not allow. A
    // 1206-pixel slide in a 1400-pixel window gets scroll_x -97.
    if (s->slide_width < s->window_width)
        s->scroll_x = (s->slide_width - s->window_width) / 2;
    else
        s->scroll_x = std::clamp(s->scroll_x, 0, s->slide_width - s->window_width);
    // The limit is the page height whatever the window height, so the row can be scrolled up until
    // the next one takes its place.
    s->scroll_y = std::clamp(s->scroll_y, 0, std::max(0, s->slide_height - 2 * s->margin));
}

float Slide_Bounded_Zoom(const DVI_Slide& s, const SlidePageSize& page, float requested, float* upper) {
    const float bound = SLIDE_MAX_PIXELS / (s.scale * page.width);
    if (upper) *upper = bound;
    float z = std::min(requested, bound);
    // A NaN request compares false everywhere: it ends at the lower bound.
    if (!(z >= SLIDE_MIN_ZOOM)) z = SLIDE_MIN_ZOOM;
    return z;
}

float Slide_Fit_Zoom(const DVI_Slide& s, const SlidePageSize& page, int kind) {
    // The pixels left after margins and gap are shared in whole numbers: two pages in a 1000-pixel
    // window get (1000 - 16 - 8) / 2 = 488 each.
    const float width = static_cast<float>((s.window_width - 2 * s.margin - s.extra_pages * s.gap) /
                                           (s.extra_pages + 1)) /
                        (s.scale * page.width);
    const float height = static_cast<float>(s.window_height - 2 * s.margin) / (s.scale * page.height);
    if (kind == SLIDE_FIT_WIDTH) return width;
    if (kind == SLIDE_FIT_HEIGHT) return height;
    return std::min(width, height);
}

void Slide_View_Center(const DVI_Slide& s, int out[2]) {
    out[0] = static_cast<int>((s.window_width / 2 + s.scroll_x - s.margin) / s.zoom);
    out[1] = static_cast<int>((s.window_height / 2 + s.scroll_y - s.margin) / s.zoom);
}

SlideBars Slide_Bars(const DVI_Slide& s) {
    // Range less thumb is slide_height - 2 * margin, the largest scroll_y that Clamp_Slide_Origin
    // allows.
    return SlideBars{s.scroll_y, s.window_height, s.slide_height + s.window_height - 2 * s.margin,
                     s.scroll_x, s.window_width,  s.slide_width};
}

int Slide_Scroll_Step(int kind, int value, int size, int pos, int range) {
    switch (kind) {
    case SCROLL_TO: return value - pos;
    // For size 800 a line is 51 down but 49 up; the step is not limited to the range here.
    case SCROLL_LINE_DOWN: return size / 16 + 1;
    case SCROLL_LINE_UP: return 1 - size / 16;
    case SCROLL_PAGE_DOWN: return value ? size - size / 5 : size / 2 + 1;
    case SCROLL_PAGE_UP: return value ? size / 5 - size : 1 - size / 2;
    case SCROLL_BOTTOM: return range - pos;
    case SCROLL_TOP: return -pos;
    default: return 0;
    }
}

void Slide_Place_Pages(const DVI_Slide& s, SlidePagePlacer place, void* context, SlidePageHeight height) {
    const int origin_x = -s.scroll_x + s.margin;
    const int right_x = origin_x + s.page_width + s.gap;
    int y = -s.scroll_y + s.margin;
    // The height of the row of pages from `first` to `last`, margins and all.
    auto row_height = [&](int first, int last, bool first_row) {
        if (!height || first_row) return s.slide_height;
        int tallest = 0;
        for (int page = std::max(first, 0); page <= last; ++page) tallest = std::max(tallest, height(context, page));
        return tallest + 2 * s.margin;
    };
    if (s.extra_pages == 0) {
        for (int page = s.first_page;; ++page) {
            if (!place(context, page, origin_x, y)) return;
            const int step = row_height(page, page, page == s.first_page);
            // y is a page's top, so this is where the next row's margin starts: 8 + 1206 - 8 =
            // 1206 ends the rows in a 1200-pixel window.
            if (!s.page_turn || y + step - s.margin >= s.window_height) return;
            y += step;
        }
    }
    // Pairs start at odd pages, so page 0 stands alone on the right of the
    // first row, as a book opens.
    const int first_left = s.first_page % 2 == 0 ? s.first_page - 1 : s.first_page;
    for (int left = first_left;; left += 2) {
        if (left >= 0 && !place(context, left, origin_x, y)) return;
        if (!place(context, left + 1, right_x, y)) return;
        const int step = row_height(left, left + 1, left == first_left);
        if (!s.page_turn || y + step - s.margin >= s.window_height) return;
        y += step;
    }
}
