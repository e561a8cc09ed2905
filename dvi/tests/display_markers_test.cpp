// Markers of the preview's pages: the icon a "src:" special gets, the one
// an anchor around nothing gets, and their display items, only while a
// page's stop points are recorded and the look asks for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dvi/display_list.h"
#include "dvi/display_markers.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_table.h"
#include "dvi/stop_points.h"
#include "dvi/tex_font.h"
#include "dvi_builder.h"
#include "font_files.h"
#include "recording_target.h"

namespace {

constexpr int32_t PIXEL = 65536;   // the divisor: one device unit per point

// Moves to (x, y) device units from the page's origin (right3, down4).
void move_to(DviBuilder* b, int x, int y)
{
    b->op(145).put(static_cast<uint32_t>(x * PIXEL), 3);
    b->op(160).put(static_cast<uint32_t>(y * PIXEL), 4);
}

struct Rect {
    int x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
};

Rect rect_of(const DisplayItem& item) { return {item.x0, item.y0, item.x1, item.y1}; }

class DisplayMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
        Init_Special_Table();
        fonts.add("letters.tfm", Make_TFM(65, std::vector<int32_t>(26, HALF_WIDTH_FIX)));
        DVI_Set_Font_Locator(FontFolder::locate, &fonts);
        Preview_Anchor_Look = AnchorLook{};
        Preview_Anchor_Look.source_markers = true;
        Preview_Anchor_Look.anchor_markers = true;
    }
    void TearDown() override
    {
        Preview_Anchor_Look = AnchorLook{};
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
    }
    // One page whose body the builder holds (font 0 selected first),
    // drawn with its stop points recorded into `list` when `record`.
    void draw(const DviBuilder& body, bool record = true)
    {
        Write_Bytes(folder.file("doc.dvi"), DviBuilder::one_page(body, "letters"));
        document = Open_DVI_Document(folder.file("doc.dvi"), nullptr);
        ASSERT_NE(document, nullptr);
        list = std::make_unique<StopPointList>();
        if (!record) {
            Redraw_DVI_Page(document, 0, 0, 0, PIXEL, PIXEL, recorder.target());
            return;
        }
        StopPointRecording recording(list.get());
        Redraw_DVI_Page(document, 0, 0, 0, PIXEL, PIXEL, recorder.target());
    }
    std::string special_at(uint32_t offset)
    {
        char text[256];
        return DVI_Read_Special(document, offset, text, sizeof text) ? text : "";
    }
    FontFolder fonts;
    TempFolder folder;
    RecordingTarget recorder;
    DVI_Document* document = nullptr;
    std::unique_ptr<StopPointList> list;
};

TEST_F(DisplayMarkers, ASourceSpecialGetsItsIconAndAnItemAroundItsPoint)
{
    DviBuilder body;
    move_to(&body, 100, 200);
    body.special("src:12 chapter.tex").op('A');
    draw(body);
    ASSERT_EQ(recorder.markers.size(), 1u);
    const RecordedMarker& marker = recorder.markers[0];
    EXPECT_EQ(marker.icon, SOURCE_MARKER_ICON);
    EXPECT_DOUBLE_EQ(marker.x, 100);
    EXPECT_DOUBLE_EQ(marker.y, 200);
    EXPECT_EQ(marker.dx, 10);
    EXPECT_EQ(marker.dy, 21);
    ASSERT_EQ(list->display.size(), 1u);
    const DisplayItem& item = list->display[0];
    EXPECT_EQ(item.kind, DISPLAY_SOURCE);
    EXPECT_EQ(rect_of(item), (Rect{90, 190, 111, 211}));
    EXPECT_EQ(item.text, "src:12 chapter.tex");
    EXPECT_EQ(special_at(item.offset), "src:12 chapter.tex");
    // The special still ties the characters to the source.
    ASSERT_EQ(recorder.marks.size(), 1u);
    EXPECT_EQ(recorder.marks[0].line, 12);
}

TEST_F(DisplayMarkers, NoMarkersWhenTheyAreOffOrNoStopPointsAreRecorded)
{
    DviBuilder body;
    move_to(&body, 100, 200);
    body.special("src:12 chapter.tex").op('A').special("html:<a name=\"here\">").special("html:</a>");
    Preview_Anchor_Look.source_markers = Preview_Anchor_Look.anchor_markers = false;
    draw(body);
    EXPECT_TRUE(recorder.markers.empty());
    ASSERT_EQ(list->display.size(), 1u) << "only the label's point";
    EXPECT_EQ(list->display[0].kind, DISPLAY_NAME);

    // Exports, prints and searches record no stop points: no markers
    // whatever the look.
    Preview_Anchor_Look.source_markers = Preview_Anchor_Look.anchor_markers = true;
    recorder.markers.clear();
    recorder.marks.clear();
    draw(body, false);
    EXPECT_TRUE(recorder.markers.empty());
    EXPECT_EQ(recorder.marks.size(), 1u);
}

// Anchors around nothing drawn: a label gets the note, a command the
// link icon, each with an item above and right of its start; a link
// around nothing spans the place it stands on instead, and an anchor
// around text needs no marker.
TEST_F(DisplayMarkers, AnchorsAroundNothingGetTheIconOfTheirKind)
{
    DviBuilder body;
    move_to(&body, 50, 80);
    body.special("html:<a name=\"sec:one\">").special("html:</a>");
    move_to(&body, 100, 0);
    body.special("html:<a do=\"-l 3\">").special("html:</a>");
    move_to(&body, 100, 0);
    body.special("html:<a href=\"#sec:one\">").special("html:</a>");
    body.special("html:<a href=\"#sec:one\">").op('A').op('B').special("html:</a>");
    draw(body);
    ASSERT_EQ(recorder.markers.size(), 2u);
    EXPECT_EQ(recorder.markers[0].icon, LABEL_MARKER_ICON);
    EXPECT_DOUBLE_EQ(recorder.markers[0].x, 50);
    EXPECT_DOUBLE_EQ(recorder.markers[0].y, 80);
    EXPECT_EQ(recorder.markers[1].icon, LINK_MARKER_ICON);
    EXPECT_DOUBLE_EQ(recorder.markers[1].x, 150);
    for (const RecordedMarker& m : recorder.markers) {
        EXPECT_EQ(m.dx, 10);
        EXPECT_EQ(m.dy, 21);
    }

    struct Expected {
        int kind;
        Rect rect;
        const char* text;
    };
    const std::vector<Expected> expected = {
        {DISPLAY_NAME, {50, 80, 50, 80}, "html:<a name=\"sec:one\">"},
        {DISPLAY_NAME, {46, 63, 65, 85}, "html:<a name=\"sec:one\">"},
        {DISPLAY_DO, {146, 63, 165, 85}, "html:<a do=\"-l 3\">"},
    };
    ASSERT_EQ(list->display.size(), expected.size() + 2) << "and one item per link";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->display[i].kind, expected[i].kind);
        EXPECT_EQ(rect_of(list->display[i]), expected[i].rect);
        EXPECT_EQ(list->display[i].text, expected[i].text);
        EXPECT_EQ(special_at(list->display[i].offset), expected[i].text);
    }
    EXPECT_EQ(list->display[3].kind, DISPLAY_HREF);
    EXPECT_EQ(list->display[4].kind, DISPLAY_HREF);
}

TEST_F(DisplayMarkers, ASourceSpecialInsideALinkComesBeforeTheLinksItem)
{
    DviBuilder body;
    move_to(&body, 40, 60);
    body.special("html:<a href=\"#x\">").special("src:7 inner.tex").op('A').special("html:</a>");
    draw(body);
    ASSERT_EQ(list->display.size(), 2u);
    EXPECT_EQ(list->display[0].kind, DISPLAY_SOURCE);
    EXPECT_EQ(list->display[1].kind, DISPLAY_HREF);
}

TEST_F(DisplayMarkers, AFullDisplayListTakesNoMoreMarkers)
{
    DviBuilder body;
    for (int i = 0; i < DISPLAY_LIST_LIMIT + 5; ++i)
        body.special("src:" + std::to_string(i + 1) + " many.tex");
    draw(body);
    EXPECT_EQ(list->display.size(), static_cast<size_t>(DISPLAY_LIST_LIMIT));
    EXPECT_EQ(recorder.markers.size(), static_cast<size_t>(DISPLAY_LIST_LIMIT));
}

}  // namespace
