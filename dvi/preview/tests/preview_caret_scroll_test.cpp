// Set_SP_Caret's mode 2 on a page of sample2e in a window 700 wide: it
// always scrolls, the top of the selection (or of the caret's line) 16
// pixels below the window's top, or, when the caret's line would then lie
// below the window, the caret's line at the window's bottom. And a forward
// search to a place left or right of a narrow window scrolls it into view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/source_place.h"
#include "dvi/preview/tests/preview_window_fixture.h"

namespace {

struct CaretScrollCase {
    const char* name;
    int window_height;
    int caret_y;      // window y of the caret's character before the scroll
    int selected_y;   // window y where the selection starts, 0: none
    bool to_bottom;   // the caret's line goes to the window's bottom
};

void PrintTo(const CaretScrollCase& c, std::ostream* os) { *os << c.name; }

class CaretScroll : public PreviewWindowTest, public testing::WithParamInterface<CaretScrollCase> {
protected:
    // The character whose baseline lies nearest to window y.
    static int character_near(int y)
    {
        const StopPointList& stops = Preview_Stops();
        int best = -1;
        for (int i = 0; i < stops.count; ++i) {
            const StopPoint& p = stops.points[static_cast<size_t>(i)];
            if (Stop_Is_Char(p) && (best < 0 || std::abs(p.y - y) < std::abs(stops.points[static_cast<size_t>(best)].y - y)))
                best = i;
        }
        return best;
    }
    static const StopPoint& stop(int index) { return Preview_Stops().points[static_cast<size_t>(index)]; }
};

TEST_P(CaretScroll, Mode2ShowsTheSelectionFromItsTopOrTheCaretAtTheBottom)
{
    const CaretScrollCase& c = GetParam();
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    size_window(700, c.window_height);
    show(dvi, 0, 0);
    view->ComposedImage();
    const int caret = character_near(c.caret_y);
    ASSERT_GE(caret, 0);
    const int first = c.selected_y > 0 ? character_near(c.selected_y) : caret;
    ASSERT_LE(first, caret);
    if (c.selected_y > 0)
        Set_Preview_Selection(first, caret + 1);
    Preview.caret_stop_index = caret;
    // The window's height as the preview lays it out (without the
    // scroll bar's).
    const int height = Preview.slide.window_height;
    ASSERT_EQ(Set_SP_Caret(2), 1);

    view->ComposedImage();  // painted at the new place
    const StopPoint& at = stop(caret);
    if (c.to_bottom) {
        EXPECT_EQ(at.y + at.height / 3 + 8, height);
    } else {
        EXPECT_EQ(stop(first).y - stop(first).height, 16);
        EXPECT_LT(at.y, height) << "the caret's line shows";
    }
    EXPECT_EQ(Preview.caret_stop_index, caret);
}

INSTANTIATE_TEST_SUITE_P(Sample2e, CaretScroll, testing::Values(
    CaretScrollCase{"CaretAlone", 600, 450, 0, false},
    CaretScrollCase{"SelectionThatFits", 600, 650, 370, false},
    CaretScrollCase{"SelectionTallerThanTheWindow", 300, 700, 370, true}),
    [](const testing::TestParamInfo<CaretScrollCase>& info) { return std::string(info.param.name); });

// A line as wide as the text, in a window narrower than it: the forward
// search's caret (and typing's, which places it the same way) comes into
// view whichever side of the window its character lies, and a caret the
// window shows moves nothing.
using CaretInView = PreviewWindowTest;

TEST_F(CaretInView, AForwardSearchShowsAPlaceLeftOrRightOfTheWindow)
{
    const std::string dvi = latex("wide", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                          "\\noindent\\special{src:2 wide.tex}Left\\hfill%\n"
                                          "\\special{src:3 wide.tex}Right\n"
                                          "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    size_window(300, 400);
    show(dvi, 0, 0);
    view->ComposedImage();
    const int width = Preview.slide.window_width;
    const int far_right = Preview.slide.slide_width - width;
    ASSERT_GT(far_right, 0) << "the page fits the window";
    // Searches for the line from scroll_x; -1: from where the last left it.
    const struct {
        const char* name;
        int line;
        int scroll_x;
        int moved;  // -1 left, 0 not, 1 right
    } cases[] = {
        {"a place right of the window", 3, 0, 1},
        {"the same place again", 3, -1, 0},
        {"a place left of the window", 2, far_right, -1},
    };
    for (const auto& c : cases) {
        if (c.scroll_x >= 0) {
            Preview.slide.scroll_x = c.scroll_x;
            DVIScrollUpdateBars(&Preview.slide);
            view->Refresh(false);
        }
        view->ComposedImage();
        const int before = Preview.slide.scroll_x;
        SourcePlace shown;
        ASSERT_EQ(Show_Source_Place("wide.tex", c.line, 1, &shown), SourcePlaceResult::Shown) << c.name;
        ASSERT_EQ(shown.line, c.line) << c.name;
        view->ComposedImage();
        const StopPoint& caret = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)];
        EXPECT_GE(caret.x, 1) << c.name;
        EXPECT_LE(caret.x + 8, width) << c.name;
        const int moved = Preview.slide.scroll_x - before;
        EXPECT_EQ(moved > 0 ? 1 : moved < 0 ? -1 : 0, c.moved) << c.name;
    }
}

}  // namespace
