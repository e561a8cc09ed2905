// The slide's arithmetic: page sizes, the origin clamp, where the pages of
// a paint go, zoom bounds and fits, and scroll steps.
#include <gtest/gtest.h>

#include <vector>

#include "dvi/preview/slide.h"

namespace {

// The defaulted comparison lets a whole vector of placements be checked with one EXPECT_EQ, order
// included.
struct Placed {
    int page, x, y;
    bool operator==(const Placed&) const = default;
};

// Stands in for a document of total pages and keeps the placements in the order they were asked
// for.
struct PlaceRecorder {
    int total;
    std::vector<Placed> placed;
};

// Placement callback: false says the document has no such page. The test comes before push_back,
// so a refused page leaves no trace in the list.
bool record(void* context, int page, int x, int y) {
    auto* r = static_cast<PlaceRecorder*>(context);
    if (page >= r->total) return false;
    r->placed.push_back({page, x, y});
    return true;
}

// A 100 x 150 pt page: 200 x 300 px at zoom 1, a slide row 316 px high.
DVI_Slide small_slide(int extra_pages, int page_turn, int first_page, int window_height) {
    const SlidePageSize page{100, 150};
    DVI_Slide s{};
    Init_Slide(&s, page);
    s.extra_pages = extra_pages;
    s.page_turn = page_turn;
    s.first_page = first_page;
    s.window_width = 500;
    s.window_height = window_height;
    // Row and page sizes are derived from the fields, so this must follow extra_pages; a pair
    // makes a row of 2 * 200 + 3 * 8 = 424 px.
    Update_Slide_Size(&s, page);
    return s;
}

TEST(SlideTest, SizesFollowZoomAndPagesPerRow) {
    struct Case {
        int extra;
        float zoom;
        int page_w, page_h, slide_w, slide_h;
    } cases[] = {
        {0, 1.0f, 1190, 1190, 1206, 1206},
        {1, 1.0f, 1190, 1190, 2404, 1206},
        {0, 0.5f, 595, 595, 611, 611},
        {1, 0.25f, 297, 297, 618, 313},
    };
    for (const Case& c : cases) {
        DVI_Slide s{};
        Init_Slide(&s, SlidePageSize{});
        s.extra_pages = c.extra;
        s.zoom = c.zoom;
        Update_Slide_Size(&s, SlidePageSize{});
        EXPECT_EQ(s.page_width, c.page_w) << c.extra << " " << c.zoom;
        EXPECT_EQ(s.page_height, c.page_h);
        EXPECT_EQ(s.slide_width, c.slide_w);
        EXPECT_EQ(s.slide_height, c.slide_h);
    }
}

// Centring gives a negative origin, (216 - 616) / 2 = -200; otherwise x ends at 216 - 100 = 116.
// The y limit is the page's 300 px, not the row's 316.
TEST(SlideTest, NarrowSlideIsCentredAndOriginsStayInside) {
    struct Case {
        int window_w, scroll_x, scroll_y;
        int want_x, want_y;
    } cases[] = {
        {616, 40, 10, -200, 10},    // window wider than the 216 px slide: centred
        {100, 500, 10, 116, 10},    // past the right end
        {100, -7, -3, 0, 0},        // before the start
        {100, 50, 5000, 50, 300},   // scroll y stops at the page height
    };
    for (const Case& c : cases) {
        DVI_Slide s = small_slide(0, 1, 0, 400);
        s.window_width = c.window_w;
        s.scroll_x = c.scroll_x;
        s.scroll_y = c.scroll_y;
        Clamp_Slide_Origin(&s);
        EXPECT_EQ(s.scroll_x, c.want_x) << c.window_w;
        EXPECT_EQ(s.scroll_y, c.want_y) << c.window_w;
    }
}

// Rows start 316 px apart, at 8, 324 and 640, while they begin inside the window; a right page
// sits at 8 + 200 + 8 = 216. In the last case a row at 640 would still fit in 900, but the refused
// page 4 stops the placing.
TEST(SlideTest, PagesOfOnePaint) {
    struct Case {
        const char* name;
        int extra, turn, first, window_h, total;
        std::vector<Placed> want;
    } cases[] = {
        {"one per row fills the window", 0, 1, 0, 700, 9, {{0, 8, 8}, {1, 8, 324}, {2, 8, 640}}},
        {"one per row ends with the document", 0, 1, 3, 700, 5, {{3, 8, 8}, {4, 8, 324}}},
        {"one per row without turning", 0, 0, 2, 700, 9, {{2, 8, 8}}},
        {"pairs leave page 0 alone on the right", 1, 1, 0, 400, 9, {{0, 216, 8}, {1, 8, 324}, {2, 216, 324}}},
        {"an even first page starts the pair before it", 1, 0, 4, 700, 9, {{3, 8, 8}, {4, 216, 8}}},
        {"a missing right page ends the rows", 1, 1, 1, 900, 4, {{1, 8, 8}, {2, 216, 8}, {3, 8, 324}}},
    };
    for (const Case& c : cases) {
        const DVI_Slide s = small_slide(c.extra, c.turn, c.first, c.window_h);
        PlaceRecorder r{c.total, {}};
        Slide_Place_Pages(s, record, &r);
        EXPECT_EQ(r.placed, c.want) << c.name;
    }
}

// The origin is subtracted from each position: 8 - 250 = -242 and 324 - 250 = 74. Page 0 still
// shows its last 58 px; page 2 would start at 390, below the window.
TEST(SlideTest, ScrolledPagesMoveWithTheOrigin) {
    DVI_Slide s = small_slide(0, 1, 0, 300);
    s.scroll_x = 5;
    s.scroll_y = 250;
    PlaceRecorder r{9, {}};
    Slide_Place_Pages(s, record, &r);
    const std::vector<Placed> want = {{0, 3, -242}, {1, 3, 74}};
    EXPECT_EQ(r.placed, want);
}

TEST(SlideTest, ZoomBounds) {
    DVI_Slide s{};
    Init_Slide(&s, SlidePageSize{});
    float upper = 0;
    EXPECT_FLOAT_EQ(Slide_Bounded_Zoom(s, SlidePageSize{}, 0, &upper), SLIDE_MIN_ZOOM);
    EXPECT_FLOAT_EQ(upper, 32000.0f / (2 * 595));
    // The upper bound is optional: null skips the output, and the zoom is still limited.
    EXPECT_FLOAT_EQ(Slide_Bounded_Zoom(s, SlidePageSize{}, 1000, nullptr), upper);
    EXPECT_FLOAT_EQ(Slide_Bounded_Zoom(s, SlidePageSize{}, 1.5f, nullptr), 1.5f);
}

TEST(SlideTest, FitKinds) {
    DVI_Slide s = small_slide(1, 1, 0, 616);
    s.window_width = 824;  // (824 - 16 - 8) / 2 = 400 px per page: zoom 2 across
    const SlidePageSize page{100, 150};
    EXPECT_FLOAT_EQ(Slide_Fit_Zoom(s, page, SLIDE_FIT_WIDTH), 2.0f);
    EXPECT_FLOAT_EQ(Slide_Fit_Zoom(s, page, SLIDE_FIT_HEIGHT), 2.0f);
    s.window_height = 316;
    // Kind 0 takes the smaller fit: the width would allow 2, but the height gives (316 - 16) / 300
    // = 1.
    EXPECT_FLOAT_EQ(Slide_Fit_Zoom(s, page, 0), 1.0f);
}

// Steps are relative to position 20, in a window of 400 with the end at 500. A line is 400 / 16, a
// page 400 less a fifth, and value 0 makes it half a window; lines and half pages add 1 in both
// directions, hence 26 and -24. Steps may overshoot the start, as -320 does, and an unknown kind
// gives 0.
TEST(SlideTest, ScrollSteps) {
    struct Case {
        int kind, value, want;
    } cases[] = {
        {SCROLL_TO, 70, 50},        {SCROLL_LINE_DOWN, 1, 26}, {SCROLL_LINE_UP, 1, -24},
        {SCROLL_PAGE_DOWN, 1, 320}, {SCROLL_PAGE_DOWN, 0, 201}, {SCROLL_PAGE_UP, 1, -320},
        {SCROLL_PAGE_UP, 0, -199},  {SCROLL_BOTTOM, 1, 480},   {SCROLL_TOP, 1, -20},
        {9, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slide_Scroll_Step(c.kind, c.value, 400, 20, 500), c.want) << c.kind << " " << c.value;
}

// Half the window plus the origin, less the unscaled 8 px margin, is divided by the zoom: (171,
// 116).
TEST(SlideTest, ViewCentreInUnzoomedPixels) {
    DVI_Slide s = small_slide(0, 1, 0, 400);
    s.zoom = 2;
    s.scroll_x = 100;
    s.scroll_y = 40;
    int centre[2];
    Slide_View_Center(s, centre);
    EXPECT_EQ(centre[0], (250 + 100 - 8) / 2);
    EXPECT_EQ(centre[1], (200 + 40 - 8) / 2);
}

}  // namespace
