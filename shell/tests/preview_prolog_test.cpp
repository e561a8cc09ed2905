// Scrivla's prolog commands for the preview on the user's road, sample2e
// typeset by the engine: finding again in the preview, going to a page by
// its number, showing the cursor's source line in the preview, and the
// page's context menu going to the source of the word clicked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "editor/positions.h"
#include "editor/viewport.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/menu_popup.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/tests/preview_fixture.h"

namespace {

class PreviewProlog : public PreviewPane {};

// The source line of the preview caret's stop point, 0 without a caret.
int preview_caret_line()
{
    const int index = Preview.caret_stop_index;
    return index >= 0 && index < Preview_Stops().count ? Preview_Stops().points[static_cast<size_t>(index)].line : 0;
}

// Answers the one-line question the menu command asks, as a user does;
// the command's result.
int answer_asked(int menu_command, const char* answer)
{
    wxTheApp->CallAfter([answer] {
        ASSERT_NE(RunningDialog, nullptr) << "no question asked";
        auto* field = dynamic_cast<wxTextCtrl*>(FindBarControl(-1, 10));
        ASSERT_NE(field, nullptr);
        field->ChangeValue(answer);
        wxWindow* ok = FindBarControl(-1, 1);
        ASSERT_NE(ok, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
        click.SetEventObject(ok);
        RunningDialog->GetEventHandler()->ProcessEvent(click);
    });
    const int result = ScrEvent(nullptr, "Menu", 1, menu_command);
    EXPECT_EQ(RunningDialog, nullptr);
    return result;
}

wxMenu* popped = nullptr;

TEST_F(PreviewProlog, FindAgainGoToPageAndShowInPreview)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* view = open_and_typeset("prolog2e", text);
    ASSERT_NE(view, nullptr);
    paint();
    ASSERT_GE(Preview.document ? Preview.document->page_count : 0, 3) << Recent_Messages();

    // Find again searches the pages for the text last asked for.
    ASSERT_EQ(PS_runstring("/.findtext (ellipsis) def"), 0);
    ASSERT_EQ(menu(208), 0) << Recent_Messages();
    paint();
    EXPECT_TRUE(Preview_Selection().active);
    EXPECT_EQ(source_caret_line(), source_line_of(text, "ellipsis"));

    // Go to Page asks for the page's number.
    ASSERT_EQ(answer_asked(413, "3"), 0) << Recent_Messages();
    EXPECT_EQ(Preview.slide.first_page, 2) << Recent_Messages();
    ASSERT_EQ(answer_asked(413, "1"), 0) << Recent_Messages();
    EXPECT_EQ(Preview.slide.first_page, 0);

    // Show in Preview: the page of the cursor's line, the preview caret on
    // that line. The line is on the last page.
    const int line = source_line_of(text, "Mathematical formulas");
    int physical = 0;
    short column = 0;
    ASSERT_TRUE(buf_searchlinecol(view->buffer, line - 1, 10, &physical, &column));
    view->cursor = TextPos{physical, column};
    view->regionstart = view->regionend = view->cursor;
    ASSERT_EQ(menu(301), 0) << Recent_Messages();
    EXPECT_GT(Preview.slide.first_page, 0) << Recent_Messages();
    EXPECT_EQ(preview_caret_line(), line) << Recent_Messages();
}

TEST_F(PreviewProlog, PageMenuGoesToTheSourceOfTheWordClicked)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* view = open_and_typeset("menu2e", text);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(PS_runstring("0 .gotopage"), 0);
    paint();
    // A word of the page with its source: "ellipsis".
    const int word = word_with_source("ellipsis");
    ASSERT_GE(word, 0) << "ellipsis is not on the first page";
    const StopPoint& p = Preview_Stops().points[static_cast<size_t>(word)];

    const MenuPopup before = Menu_SetPopup([](wxWindow*, wxMenu* menu, const wxPoint&) { popped = menu; });
    popped = nullptr;
    const std::string click = "0 " + std::to_string(p.x + 2) + " " + std::to_string(p.y - 2) + " DVI_RBUTTONUP";
    ASSERT_EQ(PS_runstring(click.c_str()), 0);
    Menu_SetPopup(before);
    ASSERT_NE(popped, nullptr) << "no menu popped up";
    ASSERT_NE(popped->FindItem(420), nullptr);
    EXPECT_EQ(popped->FindItem(420)->GetItemLabelText(), "Go to Source");
    EXPECT_NE(popped->FindItem(421), nullptr);
    EXPECT_NE(popped->FindItem(422), nullptr);

    // The source cursor is elsewhere; Go to Source puts it on the word.
    view->cursor = view->regionstart = view->regionend = TextPos{0, 0};
    ASSERT_EQ(menu(420), 0) << Recent_Messages();
    EXPECT_EQ(source_caret_line(), source_line_of(text, "ellipsis")) << Recent_Messages();

    // Copying the preview's text waits for a selection on the page.
    wxMenuBar* bar = App_MainFrame->GetMenuBar();
    ASSERT_NE(bar->FindItem(209), nullptr);
    EXPECT_FALSE(bar->IsEnabled(209));
    ASSERT_EQ(PS_runstring("true EnableRegionCommands"), 0);
    EXPECT_TRUE(bar->IsEnabled(209));
    ASSERT_EQ(PS_runstring("false EnableRegionCommands"), 0);
    EXPECT_FALSE(bar->IsEnabled(209));
}

// The prolog loads the English dictionary: a word it does not know is
// marked on the typeset page, the words it knows are not, capitalised or
// not.
TEST_F(PreviewProlog, WordsTheDictionaryDoesNotKnowAreMarkedOnThePage)
{
    const std::string text = "\\documentclass{article}\\begin{document}\n"
                             "This text has one Qwzrtx word.\n\\end{document}\n";
    ASSERT_NE(open_and_typeset("spelled", text), nullptr);
    ASSERT_EQ(PS_runstring("0 .gotopage"), 0);
    paint();
    const StopPointList& stops = Preview_Stops();
    std::string marked, unmarked;
    for (int i = 0; i < stops.count; ++i) {
        const StopPoint& p = stops.points[static_cast<size_t>(i)];
        if (!Stop_Is_Char(p)) continue;
        ((p.flags & STOP_MISSPELLED) ? marked : unmarked).push_back(static_cast<char>(p.code));
    }
    EXPECT_EQ(marked, "Qwzrtx") << Recent_Messages();
    // A capitalised word is known when its lower-case form is.
    EXPECT_NE(unmarked.find("Thistexthasone"), std::string::npos) << unmarked;

    // A click on the word: the spelling menu's question gives its place
    // in the source's buffer (its second line, from column 18 up to 24,
    // counted from 0) and the word.
    const StopPoint* q = nullptr;
    for (int i = 0; i < stops.count && !q; ++i)
        if (stops.points[static_cast<size_t>(i)].code == 'Q') q = &stops.points[static_cast<size_t>(i)];
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(Caret_At_Point(q->x + 12, q->y - 3), 1);
    PS_ocount = 0;
    ASSERT_EQ(PS_runstring("misspelledregion"), 0);
    ASSERT_EQ(PS_ocount, 6) << Recent_Messages();
    std::vector<int> places;
    for (int i = 0; i < 4; ++i) places.push_back(PS_ostack[i].value.integer);
    EXPECT_EQ(places, (std::vector<int>{1, 18, 1, 24}));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(PS_ostack[4].value.unicode), PS_ostack[4].length),
              u"Qwzrtx");
    EXPECT_TRUE(PS_ostack[5].value.word != 0);
    PS_ocount = 0;
}

}  // namespace
