// The outline pane of a document hyperref made for dvips: its bookmarks
// are the pane's entries, nested as the document nests its headings, and
// a click on an entry shows the heading's place, not only its page.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/treectrl.h>

#include "apps/sevok/tests/viewer_fixture.h"
#include "dvi/preview/preview_search.h"
#include "dvi/preview/preview_state.h"
#include "ps/runner.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

using namespace sevok_test;

// The second section starts low on its page, below paragraphs of its own.
const char* const kBookmarked = R"(\documentclass{article}
\usepackage[dvips]{hyperref}
\begin{document}
\section{Intro}
Opening words.
\subsection{Deeper}
More words.
\newpage
\def\s{Words before the heading, enough to fill a good part of the page. }
\def\p{\s\s\s\s\s\s\s\s\par}
\p\p\p\p
\section{Second}
The heading is far down its page.
\end{document}
)";

// The entries of the pane, two blanks per level.
void describe(const wxTreeItemId& parent, int depth, std::vector<std::string>* out) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = App_OutlineTree->GetFirstChild(parent, cookie); item.IsOk();
         item = App_OutlineTree->GetNextChild(parent, cookie)) {
        out->push_back(std::string(2 * depth, ' ') + App_OutlineTree->GetItemText(item).utf8_string());
        describe(item, depth + 1, out);
    }
}

wxTreeItemId entry(const wxTreeItemId& parent, const std::string& title) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = App_OutlineTree->GetFirstChild(parent, cookie); item.IsOk();
         item = App_OutlineTree->GetNextChild(parent, cookie)) {
        if (App_OutlineTree->GetItemText(item).utf8_string() == title) return item;
        if (wxTreeItemId found = entry(item, title); found.IsOk()) return found;
    }
    return {};
}

TEST(SevokOutline, AHyperrefDocumentsBookmarksAreItsOutlineAndAClickShowsTheHeading) {
    // Bookmarks come from the file latex wrote on its first run.
    Typeset(Home() + "/bookmarked", "bookmarked", kBookmarked, "latex");
    const std::string dvi = Typeset(Home() + "/bookmarked", "bookmarked", kBookmarked, "latex");
    ASSERT_EQ(PS_runstring("2.0 setzoomfactor"), 0);
    ASSERT_EQ(ReceiveCommandLine(dvi.c_str()), 0);
    ASSERT_NE(App_OutlineTree, nullptr);
    std::vector<std::string> shown;
    describe(App_OutlineTree->GetRootItem(), 0, &shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"Intro", "  Deeper", "Second"}));

    int page = -1, top = 0;
    ASSERT_TRUE(Find_Label(Preview.document, "section.2", 0, &page, &top));
    ASSERT_EQ(page, 1);
    ASSERT_GT(top, 300) << "the heading is not low on its page";

    const wxTreeItemId second = entry(App_OutlineTree->GetRootItem(), "Second");
    ASSERT_TRUE(second.IsOk());
    wxRect label;
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until(
        [&] { return App_OutlineTree->IsShownOnScreen() && App_OutlineTree->GetBoundingRect(second, label, true); },
        30));
    std::string why;
    ASSERT_TRUE(pellix::testing::Click_In(App_OutlineTree, label.x + label.width / 2, label.y + label.height / 2, 1,
                                          1, &why))
        << why;
    const int expected = static_cast<int>(static_cast<float>(top) * Preview.slide.scale * Preview.slide.zoom);
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(
        [&] { return Preview.slide.first_page == 1 && Preview.slide.scroll_y == expected; }, 30))
        << "page " << Preview.slide.first_page << ", scrolled to " << Preview.slide.scroll_y << " of " << expected;
    ASSERT_EQ(PS_runstring("1.0 setzoomfactor"), 0);
}

}  // namespace
