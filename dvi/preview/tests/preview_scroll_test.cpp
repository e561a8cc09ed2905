// Scrolling, page turning, zoom and the page indicator of the current
// preview, with a stand-in window whose scroll bars clamp as a toolkit's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"

namespace {

// One scroll bar as the program last set it. The largest position it can hold is range less thumb,
// as set_bar below enforces.
struct FakeBar {
    int position = 0, thumb = 0, range = 0;
};

// Records what the preview asks of its window, so a test can read it back. The scrolled totals add
// up over all calls and are not reset within a test. paint_due is set by the test itself, to play
// a window whose paint is still outstanding.
struct FakeWindow {
    FakeBar bars[2];  // vertical, horizontal
    int scrolled_x = 0, scrolled_y = 0;
    int refreshes = 0;
    bool paint_due = false;
};

FakeWindow* fake(void* w) { return static_cast<FakeWindow*>(w); }

// The returned table keeps the bare pointer and each callback casts it back through fake(), so the
// FakeWindow has to live until the preview is detached.
PreviewWindowOps fake_ops(FakeWindow* window) {
    PreviewWindowOps ops;
    ops.window = window;
    ops.set_bar = [](void* w, bool h, int position, int thumb, int range) {
        // The flag h is the index: false picks bar 0, the vertical one, and true picks bar 1.
        FakeBar& bar = fake(w)->bars[h];
        bar.thumb = thumb;
        bar.range = range;
        // The outer max matters when the thumb is longer than the range: with range 216 and thumb
        // 300 the upper limit is -84, and the position becomes 0 rather than negative.
        bar.position = std::max(0, std::min(position, range - thumb));
    };
    ops.bar_position = [](void* w, bool h) { return fake(w)->bars[h].position; };
    ops.bar_range = [](void* w, bool h) { return fake(w)->bars[h].range; };
    ops.bar_thumb = [](void* w, bool h) { return fake(w)->bars[h].thumb; };
    ops.scroll_contents = [](void* w, int dx, int dy) {
        fake(w)->scrolled_x += dx;
        fake(w)->scrolled_y += dy;
    };
    ops.refresh = [](void* w, int, int, int, int) { ++fake(w)->refreshes; };
    ops.paint_due = [](void* w) { return fake(w)->paint_due; };
    return ops;
}

// Newest text by field number. It stands at namespace scope because the lambda that fills it
// captures nothing, and so SetUp has to clear what an earlier test left.
std::map<int, std::string> status_fields;

class PreviewScrollTest : public ::testing::Test {
protected:
    // Order matters here. Resetting Preview wipes the shell's callbacks, so status_text is set
    // after it, and the window is attached before resize, which sets the bars through it.
    void SetUp() override {
        status_fields.clear();
        Preview = PreviewState{};
        Preview.page_pt = SlidePageSize{100, 150};
        Preview.shell.status_text = [](int field, const char* text) { status_fields[field] = text; };
        Preview_Attach(fake_ops(&window));
        document.page_count = 5;
        // The fourth page carries the number 7 although it is fourth in order, which lets the
        // tests see the indicator show both, as in "7(4)".
        document.page_count0 = {1, 2, 3, 7, 5};
        Preview.document = &document;
        resize(300, 200);
    }
    // The document is this fixture's: the cases after it must not find it.
    void TearDown() override {
        Preview_Detach();
        Preview.document = nullptr;
    }

    // The window as TeXView's size handler leaves it.
    void resize(int w, int h) {
        // The slide's size follows from the zoom and the page size, and the bars from the slide
        // and the window, so the bars come last. A test that changes the zoom directly calls
        // resize again for this reason.
        Update_Slide_Size(&Preview.slide, Preview.page_pt);
        Preview.slide.window_width = w;
        Preview.slide.window_height = h;
        DVIScrollUpdateBars(&Preview.slide);
    }
    // The vertical bar's range less its thumb.
    int vertical_room() const { return window.bars[0].range - window.bars[0].thumb; }

    FakeWindow window;
    DVI_Document document;
};

// The newest message without the program's name in front.
std::string newest_message() {
    const char* texts[1];
    // No message at all gives an empty string. The prefix is cut only where it stands at the very
    // start.
    const std::string text = LKDGetMessages(texts, 1) == 1 ? texts[0] : "";
    const std::string program = "preview_layout_tests";
    return text.rfind(program, 0) == 0 ? text.substr(program.size()) : text;
}

TEST_F(PreviewScrollTest, BarsCoverTheSlide) {
    // Slide 216 x 316, window 300 x 200: the vertical range holds the page
    // height and a window below it; the row is centred across.
    EXPECT_EQ(window.bars[0].range, 316 + 200 - 16);
    EXPECT_EQ(window.bars[0].thumb, 200);
    EXPECT_EQ(window.bars[1].range, 216);
    // The row is narrower than the window, so the offset is negative: (216 - 300) / 2 = -42, which
    // leaves 42 pixels free on either side.
    EXPECT_EQ(Preview.slide.scroll_x, -42);
}

TEST_F(PreviewScrollTest, TopAndBottomCommands) {
    Scroll_Preview(false, SCROLL_PAGE_DOWN, 1);
    EXPECT_EQ(Preview.slide.scroll_y, 160);
    // The contents move against the scroll position: going down by 160 shifts the pixels up by
    // 160.
    EXPECT_EQ(window.scrolled_y, -160);
    Scroll_Preview(false, SCROLL_TOP, 1);
    EXPECT_EQ(Preview.slide.scroll_y, 0);
    EXPECT_EQ(window.bars[0].position, 0);
    Scroll_Preview(false, SCROLL_BOTTOM, 1);
    EXPECT_EQ(Preview.slide.scroll_y, vertical_room());
    EXPECT_EQ(Preview.slide.first_page, 0);
}

// The part of a step that passes the row's edge carries over to the neighbouring page. From the
// end at 300, 13 down gives 13 on the next page; from 2, 11 up gives -9, which is 300 - 9 = 291 on
// the page before.
TEST_F(PreviewScrollTest, ScrollingPastTheRowTurnsThePage) {
    Scroll_Preview(false, SCROLL_BOTTOM, 1);
    const int end = Preview.slide.scroll_y;
    Scroll_Preview(false, SCROLL_LINE_DOWN, 1);  // 200/16 + 1 = 13 past the end
    EXPECT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(Preview.slide.scroll_y, 13);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], " 2 / 5");
    Scroll_Preview(false, SCROLL_LINE_UP, 1);  // 13 - 11 stays on the row
    EXPECT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(Preview.slide.scroll_y, 2);
    Scroll_Preview(false, SCROLL_LINE_UP, 1);  // 2 - 11 is before its start
    EXPECT_EQ(Preview.slide.first_page, 0);
    EXPECT_EQ(Preview.slide.scroll_y, end - 9);
}

TEST_F(PreviewScrollTest, LastPageOfAFinishedDocumentStaysAtTheEnd) {
    Preview.slide.first_page = 4;
    Scroll_Preview(false, SCROLL_BOTTOM, 1);
    const int end = Preview.slide.scroll_y;
    Scroll_Preview(false, SCROLL_PAGE_DOWN, 1);
    EXPECT_EQ(Preview.slide.first_page, 4);
    EXPECT_EQ(Preview.slide.scroll_y, end);
}

// With more_pages set the last page known is not the end, so the view may go to index 5 of 5
// pages. That page has no number yet, and the indicator shows a star, with a plus after the count.
TEST_F(PreviewScrollTest, EngineStillTypesettingTurnsPastTheLastPage) {
    DVIBUF buffer{};
    buffer.more_pages = 1;
    DVI_EngineLink engine;
    engine.buffer = &buffer;
    document.engine = &engine;
    Preview.slide.first_page = 4;
    Scroll_Preview(false, SCROLL_BOTTOM, 1);
    Scroll_Preview(false, SCROLL_LINE_DOWN, 1);
    EXPECT_EQ(Preview.slide.first_page, 5);
    EXPECT_EQ(Preview.slide.scroll_y, 13);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], " *(6) / 5+");
    // The engine and its buffer are locals of this test, while the document outlives them until
    // after TearDown.
    document.engine = nullptr;
}

// With one extra page a row holds two, so a step is two pages. Going back from 1 would give -1 and
// stops at 0, which still counts as a move and returns 1; the next step back changes nothing and
// returns 0. A page_turn of 0 switches turning off.
TEST_F(PreviewScrollTest, PairsTurnByTwoAndNeverBeforePageZero) {
    Preview.slide.extra_pages = 1;
    Preview.slide.first_page = 1;
    EXPECT_EQ(Scroll_Page_Step(+1), 1);
    EXPECT_EQ(Preview.slide.first_page, 3);
    EXPECT_EQ(Scroll_Page_Step(+1), 0);  // 3 + 2 is past the 5 pages
    Preview.slide.first_page = 1;
    EXPECT_EQ(Scroll_Page_Step(-1), 1);
    EXPECT_EQ(Preview.slide.first_page, 0);
    EXPECT_EQ(Scroll_Page_Step(-1), 0);
    Preview.slide.page_turn = 0;
    EXPECT_EQ(Scroll_Page_Step(+1), 0);
}

TEST_F(PreviewScrollTest, HorizontalScrollStaysInsideTheRow) {
    Preview.slide.zoom = 2;  // 400 px page in a 300 px window
    resize(300, 200);
    Scroll_Preview(true, SCROLL_BOTTOM, 1);
    // 100 pt at 2 pixels a point and zoom 2 is 400, plus 16 of margin makes the 416.
    EXPECT_EQ(Preview.slide.scroll_x, 416 - 300);
    EXPECT_EQ(window.scrolled_x, -116);
    Scroll_Preview(true, SCROLL_LINE_DOWN, 1);
    EXPECT_EQ(Preview.slide.scroll_x, 116);
    Scroll_Preview(true, SCROLL_TOP, 1);
    EXPECT_EQ(Preview.slide.scroll_x, 0);
}

TEST_F(PreviewScrollTest, ZoomRequestsAreBounded) {
    Set_Zoom_Factor(0);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, 0.025f);
    EXPECT_EQ(newest_message(), "Set New Zoom Factor: 0.025000 (0.000000 truncated by 0.025000..160.000000)");
    Set_Zoom_Factor(1000);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, 160.0f);
    Set_Zoom_Factor(1.5f);
    // A request inside the bounds is reported without the part about truncation.
    EXPECT_EQ(newest_message(), "Set New Zoom Factor: 1.500000");
    EXPECT_EQ(Preview.slide.page_width, 300);
    EXPECT_FLOAT_EQ(document.zoom, 1.5f);
}

// The centre is compared across two zooms, so Slide_View_Center must give it in units that do not
// grow with the zoom. One unit of slack allows for rounding to whole numbers.
TEST_F(PreviewScrollTest, ZoomAtCentreKeepsTheCentre) {
    Preview.slide.zoom = 2;
    resize(300, 200);
    Preview.slide.scroll_x = 50;
    Preview.slide.scroll_y = 100;
    int before[2];
    Slide_View_Center(Preview.slide, before);
    Zoom_At_Center(1.5f);
    int after[2];
    Slide_View_Center(Preview.slide, after);
    EXPECT_NEAR(after[0], before[0], 1);
    EXPECT_NEAR(after[1], before[1], 1);
}

TEST_F(PreviewScrollTest, FitKindsSetTheZoom) {
    Fit_Zoom_Factor(SLIDE_FIT_WIDTH);
    // The margin of 16 does not scale, so it comes off the window before dividing by the page's
    // size at zoom 1: 284 / 200 = 1.42 across, and 184 / 300 = 0.613 down. Kind 0 leaves the zoom
    // alone.
    EXPECT_FLOAT_EQ(Preview.slide.zoom, (300 - 16) / 200.0f);
    Fit_Zoom_Factor(SLIDE_FIT_HEIGHT);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, (200 - 16) / 300.0f);
    Fit_Zoom_Factor(0);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, (200 - 16) / 300.0f);
}

TEST_F(PreviewScrollTest, JumpShowsThePageAndItsNumber) {
    Jump_To(3, 40);
    EXPECT_EQ(Preview.slide.first_page, 3);
    // The second argument is in points down the page: 40 at 2 pixels each is 80.
    EXPECT_EQ(Preview.slide.scroll_y, 80);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], " 7(4) / 5");
    EXPECT_EQ(Preview.highlight[0], -1);
}

TEST_F(PreviewScrollTest, FocusBelowTheRowTurnsToTheNextPage) {
    // Far below the 150 pt page: the focus moves on to page 2.
    const int focus[2] = {0, 400 * 1000 / 72};
    SetScrollRanges(focus);
    EXPECT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(newest_message().rfind("INFO: DVIScrollUpdateBars", 0), 0u);
}

TEST_F(PreviewScrollTest, PointerPositionInTeXPoints) {
    // Page index 2 lies at x 10 to 210 and y 20 to 320, and measures 100 by 150 points. The
    // pointer is 100 and 150 pixels into it, so 50 and 75 points of 72 to the inch; times 72.27 /
    // 72 that is 50.2 and 75.3 TeX points.
    const PagePlacement placed[] = {{2, 0, 10, 20, 210, 320, 100, 150}};
    EXPECT_EQ(Show_Mouse_Position(110, 170, placed, 1, false), 2);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], "3 / 5");
    EXPECT_EQ(status_fields[STATUS_FIELD_POSITION], "50.2,75.3 pt");
    EXPECT_EQ(Show_Mouse_Position(110, 170, placed, 1, true), 2);
    EXPECT_EQ(status_fields[STATUS_FIELD_POSITION], "50.2,75.3 pt");
    // Off every page the result is -1 and the page field is emptied, so no old number stays
    // behind.
    EXPECT_EQ(Show_Mouse_Position(5, 5, placed, 1, false), -1);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], "");
    const PagePlacement fourth[] = {{3, 0, 0, 0, 200, 300, 100, 150}};
    Show_Mouse_Position(0, 0, fourth, 1, false);
    EXPECT_EQ(status_fields[STATUS_FIELD_PAGE], "7(4) / 5");
}

// A key's page commands ("Go to Page") wait for the idle time after the
// key, and then for the paint that puts the key's pages on the screen: the
// toolkit paints at its frame's pace, and a long menu rebuilt first held
// those pixels back.
std::vector<void (*)()> idle_tasks;
std::vector<std::string> procedures_run;

TEST_F(PreviewScrollTest, PageCommandsAfterAKeyWaitForThePaintOfItsPages) {
    idle_tasks.clear();
    procedures_run.clear();
    Preview.shell.when_idle = [](void (*task)()) { idle_tasks.push_back(task); };
    Preview.shell.run_procedure = [](const char* name) { procedures_run.push_back(name); };
    auto run_idle = [] {
        std::vector<void (*)()> tasks;
        // Swapping the list out first means a task queued while these run waits for the next idle
        // round, and the loop never walks a vector that is growing.
        tasks.swap(idle_tasks);
        for (auto task : tasks) task();
    };
    const std::vector<std::string> once = {"UpdatePageCommands"};

    // Both orders are tried: idle time before the paint, then the paint before idle time. The page
    // count goes from 5 to 3 and back to 5, so it changes in each round.
    for (bool painted_before_idle : {false, true}) {
        {
            // Holds the page commands until the block ends. The two New_Page calls inside it lead
            // to a single run of the procedure.
            const PageCommandsHold key;
            New_Page("edit");
            document.page_count = painted_before_idle ? 5 : 3;
            New_Page("typeset");
            window.paint_due = true;  // the key's pages composed
        }
        EXPECT_TRUE(procedures_run.empty()) << "nothing during the key";
        if (painted_before_idle) {
            window.paint_due = false;
            Preview_Pages_Painted();
            run_idle();
            EXPECT_EQ(procedures_run, once) << "the paint came first";
        } else {
            run_idle();
            EXPECT_TRUE(procedures_run.empty()) << "the key's pages are not on the screen yet";
            window.paint_due = false;
            // The paint only queues the work; the procedure itself runs at the next idle time.
            Preview_Pages_Painted();
            EXPECT_TRUE(procedures_run.empty()) << "not inside the paint";
            run_idle();
            EXPECT_EQ(procedures_run, once);
        }
        Preview_Pages_Painted();
        run_idle();
        EXPECT_EQ(procedures_run, once) << "a later paint runs nothing";
        procedures_run.clear();
    }
    Preview.shell.when_idle = nullptr;
    Preview.shell.run_procedure = nullptr;
}

TEST_F(PreviewScrollTest, NothingHappensWithoutAPreview) {
    // TearDown detaches once more after this, so Preview_Detach has to cope with a preview already
    // detached.
    Preview_Detach();
    Preview.slide.first_page = 2;
    EXPECT_EQ(Scroll_Page_Step(+1), 0);
    Jump_To(4, 0);
    EXPECT_EQ(Preview.slide.first_page, 2);
    EXPECT_EQ(Show_Mouse_Position(0, 0, nullptr, 0, false), -1);
}

}  // namespace
