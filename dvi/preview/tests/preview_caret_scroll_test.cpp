// Set_SP_Caret's mode 2 on a page of sample2e in a window 700 wide: it
// always scrolls, the top of the selection (or of the caret's line) 16
// pixels below the window's top, or, when the caret's line would then lie
// below the window, the caret's line at the window's bottom.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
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

}  // namespace
