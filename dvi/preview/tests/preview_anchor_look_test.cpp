// How the preview shows hypertext anchors on the composed page: with
// anchors coloured, a link's text takes the colour table's link colour
// while the text around it keeps the document's; with links coloured and
// item frames shown, the link's rectangle is framed in the frame colour.
#include <gtest/gtest.h>

#include <string>

#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "dvi/tests/message_capture.h"

namespace ic = pellix::image_compare;

namespace {

using PreviewAnchorLookTest = PreviewWindowTest;

const StopPoint* first_with_code(uint16_t code) {
    const StopPointList& stops = Preview_Stops();
    for (int i = 0; i < stops.count; ++i)
        if (stops.points[static_cast<size_t>(i)].code == code) return &stops.points[static_cast<size_t>(i)];
    return nullptr;
}

// Pixels of a word's glyphs (from its first character to its run's end,
// one glyph height above the baseline) that are blue, and that are dark.
struct Ink {
    int blue = 0, dark = 0;
};
Ink ink_of_word(const ic::Image& image, const StopPoint& first) {
    const StopPointList& stops = Preview_Stops();
    const StopPoint* end = &first;
    while (end->code != STOP_RUN_END && end < &stops.points[static_cast<size_t>(stops.count)]) ++end;
    Ink ink;
    for (int y = first.y - first.height; y <= first.y; ++y)
        for (int x = first.x; x < end->x; ++x) {
            const ic::Rgb& p = image.at(x, y);
            ink.blue += p.b > 150 && p.r < 110 && p.g < 110;
            ink.dark += p.r < 110 && p.g < 110 && p.b < 110;
        }
    return ink;
}

ic::Image drawn_afresh(TeXView* view) {
    Invalidate_PageCache(0, "anchor look test");
    return painted(view);
}

TEST_F(PreviewAnchorLookTest, LinksTakeTheirColourAndTheirFrame) {
    const std::string dvi = latex("anchorlook", "\\documentclass{article}\\usepackage[hypertex]{hyperref}"
                                                "\\pagestyle{empty}\\begin{document}\n"
                                                "\\noindent Plain text and \\href{https://example.org/}{Qlink} here.\n"
                                                "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;  // anchors coloured
    ASSERT_TRUE(DVI_Set_Color(DVI_COLOR_HREF, 0, 0, 255));
    const ic::Image coloured = drawn_afresh(view);
    const StopPoint* link = first_with_code('Q');
    const StopPoint* plain = first_with_code('P');
    ASSERT_NE(link, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(ink_of_word(coloured, *link).blue, 20) << "the link's text is not blue";
    EXPECT_EQ(ink_of_word(coloured, *link).dark, 0);
    EXPECT_EQ(ink_of_word(coloured, *plain).blue, 0) << "the text before the link changed its colour";
    EXPECT_GT(ink_of_word(coloured, *plain).dark, 20);
    const StopPoint* after = first_with_code('h');
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(ink_of_word(coloured, *after).blue, 0) << "the link's end gave the document's colour back";

    // Without the flag the document's colours stand.
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT & ~(1 << SHOW_ANCHOR_COLOURS);
    EXPECT_EQ(ink_of_word(drawn_afresh(view), *first_with_code('Q')).blue, 0);

    // Links coloured and frames shown: the link's rectangle in red.
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT | 1 << SHOW_FRAME_ITEMS | 1 << SHOW_LINK_COLOURS;
    ASSERT_TRUE(DVI_Set_Color(DVI_COLOR_LINK, 255, 0, 0));
    const ic::Image framed = drawn_afresh(view);
    link = first_with_code('Q');
    const DisplayItem* item = Find_Link_At(link->x + 3, link->y - 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->colour, DVI_Color_Ref(DVI_COLOR_LINK));
    const int middle = (item->y0 + item->y1) / 2;
    for (const auto& [x, y] : {std::pair{item->x0, middle}, std::pair{item->x1, middle},
                               std::pair{(item->x0 + item->x1) / 2, item->y0}}) {
        const ic::Rgb& p = framed.at(x, y);
        EXPECT_TRUE(p.r > 200 && p.g < 60 && p.b < 60) << "no red frame at " << x << "," << y;
    }
    const ic::Rgb& outside = framed.at(item->x0 - 2, middle);
    EXPECT_FALSE(outside.r > 200 && outside.g < 60) << "the frame is wider than the link";

    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
    DVI_Clear_Colors();
}

// With item frames shown and links not coloured, a link is framed as its
// "pdf" keys ask; keys of another shape are reported and frame nothing.
TEST_F(PreviewAnchorLookTest, PdfKeysFrameTheirLinkInTheirColour) {
    const std::string dvi = latex("pdfkeyslook", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                                  "\\noindent Plain text and "
                                                  "\\special{html:<a href=\"\\string#x\" pdf=\"/Border[0 0 2] /C[0 1 0]\">}Qlink"
                                                  "\\special{html:</a>} and "
                                                  "\\special{html:<a href=\"\\string#x\" pdf=\"/Border 5\">}Rlink"
                                                  "\\special{html:</a>} here.\n"
                                                  "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT | 1 << SHOW_FRAME_ITEMS;
    MessageCapture messages;
    const ic::Image framed = drawn_afresh(view);
    const StopPoint* link = first_with_code('Q');
    ASSERT_NE(link, nullptr);
    const DisplayItem* item = Find_Link_At(link->x + 3, link->y - 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->colour, 0x00FF00u);
    const int middle = (item->y0 + item->y1) / 2;
    for (const auto& [x, y] : {std::pair{item->x0, middle}, std::pair{item->x1, middle},
                               std::pair{(item->x0 + item->x1) / 2, item->y1}}) {
        const ic::Rgb& p = framed.at(x, y);
        EXPECT_TRUE(p.g > 200 && p.r < 60 && p.b < 60) << "no green frame at " << x << "," << y;
    }
    const StopPoint* refused = first_with_code('R');
    ASSERT_NE(refused, nullptr);
    const DisplayItem* unframed = Find_Link_At(refused->x + 3, refused->y - 3);
    ASSERT_NE(unframed, nullptr);
    EXPECT_EQ(unframed->colour, 0u);
    EXPECT_TRUE(messages.contains("ERROR: Invalid type of Border: /Border 5"));

    // Without the frames the keys are not read: nothing framed, nothing
    // reported.
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
    MessageCapture quiet;
    drawn_afresh(view);
    link = first_with_code('Q');
    item = Find_Link_At(link->x + 3, link->y - 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->colour, 0u);
    EXPECT_FALSE(quiet.contains("pdf-keys") || quiet.contains("Border"));
}

}  // namespace
