// Markers on the composed page: the source marker of a "src:" special
// (show flag 5, on by default) and the anchor markers of anchors around
// nothing (show flag 2), each the program's icon at the special's point
// with a display item a click finds; with the flags off the page is drawn
// as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>

#include "dvi/display_markers.h"
#include "dvi/preview/marker_icons.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/source_place.h"
#include "dvi/preview/tests/preview_window_fixture.h"

namespace ic = pellix::image_compare;

namespace {

using PreviewMarkersTest = PreviewWindowTest;

ic::Image markers_drawn_afresh(TeXView* view) {
    Invalidate_PageCache(0, "markers test");
    return painted(view);
}

// The first item of the last paint of that kind whose text is given.
const DisplayItem* item_of(int kind, const std::string& text) {
    for (const DisplayItem& item : Preview_Display_Items())
        if (item.kind == kind && item.text == text) return &item;
    return nullptr;
}

bool near(const ic::Rgb& p, const ic::Rgb& q) {
    return std::abs(p.r - q.r) <= 8 && std::abs(p.g - q.g) <= 8 && std::abs(p.b - q.b) <= 8;
}

// Pixels of the icon (32 pixels square, its marked point at (10, 21))
// that the white page does not show with the marked point at (x, y), at
// the best of the shifts by a pixel either way (the page's pixels and the
// driver's may round a point apart). Only the icon's opaque pixels and
// its clear ones count; its edges are blended, and the marked point
// itself is painted red.
int icon_misfits(const ic::Image& page, const char* resource, int x, int y) {
    wxImage icon;
    EXPECT_TRUE(icon.LoadFile(wxString::FromUTF8(Preview_Icon_File(resource)), wxBITMAP_TYPE_PNG)) << resource;
    if (!icon.IsOk() || !icon.HasAlpha()) return -1;
    int best = icon.GetWidth() * icon.GetHeight();
    for (int sy = -1; sy <= 1; ++sy)
        for (int sx = -1; sx <= 1; ++sx) {
            int misfits = 0;
            for (int j = 0; j < icon.GetHeight(); ++j)
                for (int i = 0; i < icon.GetWidth(); ++i) {
                    const int alpha = icon.GetAlpha(i, j);
                    if ((i == 10 && j == 21) || (alpha > 0 && alpha < 255)) continue;
                    const ic::Rgb want = alpha ? ic::Rgb{icon.GetRed(i, j), icon.GetGreen(i, j), icon.GetBlue(i, j)}
                                               : ic::Rgb{255, 255, 255};
                    misfits += !near(page.at(x + sx - 10 + i, y + sy - 21 + j), want);
                }
            best = std::min(best, misfits);
        }
    return best;
}

// Pixels that differ between the two images outside the box.
int changed_outside(const ic::Image& a, const ic::Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            n += !near(a.at(x, y), b.at(x, y));
        }
    return n;
}

const char* const kSource = "src:12 markers.tex";
const char* const kLabel = "html:<a name=\"noted\">";
const char* const kCommand = "html:<a do=\"-l 5\">";

TEST_F(PreviewMarkersTest, SourceSpecialsShowTheirMarkerWhereTheyStand) {
    // Each special stands a centimetre away from any text.
    const std::string dvi = latex("markers", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                             "\\noindent Before\\hspace{1cm}\\special{src:12 markers.tex}"
                                             "\\hspace{1cm}after.\n\n"
                                             "\\vspace{2cm}\\noindent Label\\hspace{1cm}"
                                             "\\special{html:<a name=\"noted\">}\\special{html:</a>}"
                                             "\\hspace{1cm}command\\hspace{1cm}"
                                             "\\special{html:<a do=\"-l 5\">}\\special{html:</a>}\\hspace{1cm}end.\n"
                                             "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
    const ic::Image marked = markers_drawn_afresh(view);

    const DisplayItem* source = item_of(DISPLAY_SOURCE, kSource);
    ASSERT_NE(source, nullptr) << "no source marker item";
    EXPECT_EQ(source->x1 - source->x0, 21);
    EXPECT_EQ(source->y1 - source->y0, 21);
    // The special's point: its item spans 10 pixels before it, 11 after.
    const int x = source->x0 + 10, y = source->y0 + 10;
    EXPECT_EQ(Find_Link_At(x, y), source) << "a click on the marker finds it";
    EXPECT_EQ(icon_misfits(marked, SOURCE_MARKER_ICON, x, y), 0) << "the icon is not at the special's point";
    // Anchor markers are off by default.
    EXPECT_EQ(item_of(DISPLAY_DO, kCommand), nullptr);

    // Off: no marker, no item, and nothing else of the page changes.
    Set_Show_Flag(SHOW_SOURCE_MARKERS, false);
    const ic::Image plain = painted(view);  // the flag dropped the kept images
    EXPECT_EQ(item_of(DISPLAY_SOURCE, kSource), nullptr);
    EXPECT_GT(icon_misfits(plain, SOURCE_MARKER_ICON, x, y), 150);
    EXPECT_EQ(changed_outside(marked, plain, x - 11, y - 22, x + 22, y + 11), 0);

    // Anchor markers: a label around nothing gets the note above and
    // right of its place, a command the link icon; their items lie round
    // what the icons show.
    Set_Show_Flag(SHOW_ANCHOR_MARKERS, true);
    const ic::Image anchors = painted(view);
    const DisplayItem* label = nullptr;
    for (const DisplayItem& item : Preview_Display_Items())
        if (item.kind == DISPLAY_NAME && item.text == kLabel && item.x1 > item.x0) label = &item;
    ASSERT_NE(label, nullptr) << "no label marker item";
    EXPECT_EQ(label->x1 - label->x0, 19);
    EXPECT_EQ(label->y1 - label->y0, 22);
    EXPECT_EQ(icon_misfits(anchors, LABEL_MARKER_ICON, label->x0 + 4, label->y0 + 17), 0);
    const DisplayItem* command = item_of(DISPLAY_DO, kCommand);
    ASSERT_NE(command, nullptr) << "no command marker item";
    EXPECT_EQ(command->x1 - command->x0, 19);
    EXPECT_EQ(icon_misfits(anchors, LINK_MARKER_ICON, command->x0 + 4, command->y0 + 17), 0);
    EXPECT_GT(icon_misfits(anchors, SOURCE_MARKER_ICON, x, y), 150) << "the source marker is off";

    Set_Show_Flag(SHOW_ANCHOR_MARKERS, false);
    Set_Show_Flag(SHOW_SOURCE_MARKERS, true);
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
}

}  // namespace

namespace {

bool blue(const ic::Image& page, int x, int y) {
    const ic::Rgb p = page.at(x, y);
    return p.r < 40 && p.g < 40 && p.b > 215;
}

}  // namespace

// The source-highlight pair frames source markers in blue: one alone, or
// two joined from the upper one down to the lower one's bottom, half a
// marker wide on each side. Without source markers nothing is framed.
TEST_F(PreviewMarkersTest, TheSourceHighlightPairFramesItsMarkers) {
    const std::string dvi = latex("frames", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                            "\\noindent A\\hspace{1cm}\\special{src:10 frames.tex}\\hspace{3cm}B\n\n"
                                            "\\vspace{2cm}\\noindent C\\hspace{4cm}\\special{src:12 frames.tex}"
                                            "\\hspace{1cm}D\\hspace{1cm}\\special{src:14 frames.tex}\\hspace{1cm}E\n"
                                            "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
    markers_drawn_afresh(view);
    std::vector<DisplayItem> markers;
    for (const DisplayItem& item : Preview_Display_Items())
        if (item.kind == DISPLAY_SOURCE) markers.push_back(item);
    ASSERT_EQ(markers.size(), 3u);
    const DisplayItem upper = markers[0], lower = markers[1];
    ASSERT_LT(upper.x0, lower.x0) << "the upper marker stands left of the lower one";
    const int middle_y = (upper.y0 + lower.y1) / 2;  // between the two lines
    const struct {
        const char* name;
        int n, m;
        int x, y;  // a pixel the frame goes through
        bool framed;
    } cases[] = {
        {"one marker", -1, 1, lower.x0, (lower.y0 + lower.y1) / 2, true},
        {"the same marker twice", 1, 1, lower.x1, (lower.y0 + lower.y1) / 2, true},
        {"a pair: the upper one's left edge, down to the lower's bottom", 0, 1, upper.x0, middle_y, true},
        {"a pair: the lower one's middle, up to the upper's top", 0, 1, lower.x0 + (lower.x1 - lower.x0 + 1) / 2,
         middle_y, true},
        {"no pair", -1, -1, lower.x0, (lower.y0 + lower.y1) / 2, false},
        {"a marker the page lacks", -1, 7, lower.x0, (lower.y0 + lower.y1) / 2, false},
    };
    for (const auto& c : cases) {
        Preview.highlight[0] = c.n;
        Preview.highlight[1] = c.m;
        EXPECT_EQ(blue(painted(view), c.x, c.y), c.framed) << c.name;
    }
    // The forward search gives a line between two specials of the page as
    // their numbers there, the pair it frames.
    const struct {
        int line;
        int first, last;
    } places[] = {{11, 0, 1}, {13, 1, 2}, {12, -1, -1}, {10, -1, -1}};
    for (const auto& place : places) {
        SourcePlace shown;
        ASSERT_EQ(Show_Source_Place("frames.tex", place.line, 1, &shown), SourcePlaceResult::Shown) << place.line;
        EXPECT_EQ(shown.page, 0);
        EXPECT_EQ(shown.first_special, place.first) << place.line;
        EXPECT_EQ(shown.last_special, place.last) << place.line;
    }
    Preview.highlight[0] = 0;
    Preview.highlight[1] = 1;
    Set_Show_Flag(SHOW_SOURCE_MARKERS, false);
    EXPECT_FALSE(blue(painted(view), upper.x0, middle_y)) << "no frames without source markers";
    Set_Show_Flag(SHOW_SOURCE_MARKERS, true);
    Preview.highlight[0] = Preview.highlight[1] = -1;
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
}
