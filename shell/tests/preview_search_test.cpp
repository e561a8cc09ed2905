// The preview's text and label searches on the user's road: sample2e
// typeset by the engine, searched from the prolog's operators as Edit >
// Find in the preview searches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "editor/viewport.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/tests/preview_fixture.h"

namespace {

class PreviewSearch : public PreviewPane {};

// Runs the program and takes the boolean it leaves.
bool answer(const std::string& program)
{
    const int depth = PS_ocount;
    if (PS_runstring(program.c_str()) != 0 || PS_ocount != depth + 1 || PS_typeof(PS_top()) != PS_BOOLEAN) {
        ADD_FAILURE() << program << " left no boolean";
        PS_ocount = depth;
        return false;
    }
    const bool result = PS_top().value.word != 0;
    PS_ocount = depth;
    return result;
}

// The letters of the selected stop points.
std::string selected_text()
{
    const PreviewSelection& selection = Preview_Selection();
    std::string text;
    if (!selection.active)
        return text;
    for (int i = selection.first; i < selection.last && i < Preview_Stops().count; ++i) {
        const StopPoint& p = Preview_Stops().points[static_cast<size_t>(i)];
        if (Stop_Is_Char(p))
            text.push_back(static_cast<char>(p.code));
    }
    return text;
}

TEST_F(PreviewSearch, FoundTextIsSelectedOnItsPageAndTheSourceCaretFollows)
{
    const std::string text = TexLiveSource("sample2e.tex");
    ASSERT_NE(open_and_typeset("search2e", text), nullptr);
    paint();
    // Case folded: the page has it in lower case.
    ASSERT_TRUE(answer("(ELLIPSIS) 256 string dvi.searchtext"));
    paint();
    EXPECT_EQ(selected_text(), "ellipsis");
    EXPECT_EQ(source_caret_line(), source_line_of(text, "ellipsis"));
    EXPECT_FALSE(answer("(no such words) 256 string dvi.searchtext"));
}

TEST_F(PreviewSearch, SearchingAgainGoesOnAndWrapsToTheFirstMatch)
{
    ASSERT_NE(open_and_typeset("again2e", TexLiveSource("sample2e.tex")), nullptr);
    paint();
    std::vector<std::pair<int, int>> matches;   // page, first stop point's y
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(answer("(spaces) 256 string dvi.searchtext")) << "search " << i;
        paint();
        ASSERT_EQ(selected_text(), "spaces") << "search " << i;
        const std::pair<int, int> match(Preview.slide.first_page,
                                        Preview_Stops().points[static_cast<size_t>(Preview_Selection().first)].y
                                            + Preview.slide.scroll_y);
        if (!matches.empty() && match == matches.front())
            break;
        matches.push_back(match);
    }
    ASSERT_GE(matches.size(), 2u);
    ASSERT_LT(matches.size(), 12u) << "the search never came back to its first match";
    for (size_t i = 1; i < matches.size(); ++i)
        EXPECT_TRUE(matches[i] > matches[i - 1]) << "match " << i << " is not after the one before";
}

TEST_F(PreviewSearch, LabelsGivePagesAndOperandsAreChecked)
{
    ASSERT_NE(open_and_typeset("label2e", TexLiveSource("sample2e.tex")), nullptr);
    paint();
    ASSERT_EQ(PS_runstring("(page=2) false searchhyperlabel"), 0);
    ASSERT_GE(PS_ocount, 6);
    EXPECT_TRUE(PS_top().value.word != 0);
    EXPECT_EQ(PS_top(5).value.integer, 2);
    PS_ocount -= 6;
    EXPECT_FALSE(answer("(page=99) false searchhyperlabel"));
    // A map of another length than 256 is refused.
    EXPECT_TRUE(answer("mark {(text) 10 string dvi.searchtext} stopped counttomark 1 add 1 roll cleartomark"));
}

}  // namespace
