// Scrivla's keys as the user presses them, through the X server into the
// program's windows, with the installed prolog and sample2e typeset by the
// engine: every key of the source view's table, every command key (the
// view's own, with and without Control, and the menu bar's accelerators),
// the page's own keys, and every item of the page's context menu, reached
// with a right click on the page and the item's letter. Each row waits for what its command does
// to the text, the file, the pages or the clipboard. The file dialogs and
// boxes are answered by the test, the prolog's own dialogs through their
// fields.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/clipbrd.h>
#include <wx/timer.h>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"
#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"
#include "editor/line_body.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/tests/key_table.h"
#include "shell/tests/preview_fixture.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

using pellix::testing::kControl;
using pellix::testing::kNoModifier;
using pellix::testing::kShift;
using pellix::testing::Run_Wx_Events_Until;

std::string file_answer;
bool pick_file_answer(const wxString&, const wxString&, bool, wxString* path) {
    *path = wxString::FromUTF8(file_answer);
    return !file_answer.empty();
}
// A changed document closed is given up.
int give_up_changes(const wxString&, const wxString&, long) { return wxID_NO; }

// The buffer's text as its file holds it: the lines the view wraps are
// joined again.
std::string file_like_text(const TextBuffer* b) {
    std::string s;
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        s.append(LineBody_text(body), body->length);
        if (body->soft != LINE_SOFT) s += '\n';
    }
    return s;
}

size_t sources_open() { return App_MainFrame->Sources()->GetPageCount(); }

class PrologKeys : public PreviewPane {
protected:
    void SetUp() override {
        chooser_before_ = Chooser_SetFile(pick_file_answer);
        box_before_ = MessageBox_SetShow(give_up_changes);
        // The system's clipboard, as the program uses it.
        Clipboard_SetAccess(Clipboard_WxAccess());
    }
    void TearDown() override {
        close_documents();
        Chooser_SetFile(chooser_before_);
        MessageBox_SetShow(box_before_);
    }
    // sample2e typeset, its first page shown.
    Viewport* sample(const std::string& name) {
        text_ = TexLiveSource("sample2e.tex");
        Viewport* view = open_and_typeset(name, text_);
        if (view) EXPECT_EQ(PS_runstring("0 .gotopage"), 0);
        paint();
        EXPECT_GE(Preview.document ? Preview.document->page_count : 0, 3) << Recent_Messages();
        return view;
    }
    // The caret to the start of the source line (from 1) that first holds
    // word.
    void caret_to(Viewport* view, const std::string& word) {
        int physical = 0;
        short column = 0;
        ASSERT_TRUE(buf_searchlinecol(view->buffer, source_line_of(text_, word) - 1, 0, &physical, &column));
        Put_Caret(view, physical, column);
    }
    std::string text_;
    FileChooser chooser_before_ = nullptr;
    MessageBoxShow box_before_ = nullptr;
};

TEST_F(PrologKeys, EveryKeyOfTheSourceViewDoesItsCommand) {
    const std::string folder = Home() + "/source-keys";
    Viewport* view = nullptr;
    file_answer = Home() + "/source-keys.tex";
    std::ofstream(file_answer) << kSourceKeysText;
    const size_t pages = sources_open();
    ASSERT_EQ(menu(101), 0);  // File > Open
    ASSERT_EQ(sources_open(), pages + 1);
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (file_answer == b->name) view = b->views;
    ASSERT_NE(view, nullptr);
    Press_Key_Table([view] { return view->window; }, Source_Key_Rows(view));
}

TEST_F(PrologKeys, EveryCommandKeyDoesItsCommand) {
    Viewport* view = sample("keys2e");
    ASSERT_NE(view, nullptr);
    const std::string path = view->buffer->name;
    const std::string first_line = text_.substr(0, text_.find('\n'));
    const std::string without_it = text_.substr(first_line.size());
    // The view wraps long lines at a blank, which its lines do not keep.
    const std::string shown = file_like_text(view->buffer);
    const std::string buffer_without_it = shown.substr(first_line.size());
    const auto text = [view](const std::string& expected) { return [=] { return file_like_text(view->buffer) == expected; }; };
    const auto keys = [view](std::vector<std::pair<const char*, unsigned>> keys, std::function<bool()> then) {
        return [=] {
            std::string why;
            for (const auto& [keysym, modifiers] : keys)
                ASSERT_TRUE(pellix::testing::Press_Key_In(view->window, keysym, modifiers, &why)) << why;
            ASSERT_TRUE(Run_Wx_Events_Until(then, 20)) << "the keys before the row did not get there";
        };
    };
    int passes = 0;
    const auto count_passes = [&] { passes = engine_passes(); };
    const auto typeset = [&] { return engine_passes() > passes; };
    float zoom = 0;
    const auto keep_zoom = [&] { zoom = Preview.slide.zoom; };
    const auto zoomed = [&](float by) { return [&, by] { return std::fabs(Preview.slide.zoom - zoom * by) < 1e-3f; }; };
    const size_t pages = sources_open();
    file_answer = Home() + "/opened.tex";
    std::ofstream(file_answer) << "opened\n";
    const int lastline = view->buffer->lines - 1;
    ScriptDialogAnswer dialog;
    Press_Key_Table([view] { return view->window; },
        {
            {"typesets", "F5", kNoModifier, count_passes, typeset},
            {"typesets", "t", kControl, count_passes, typeset},
            {"zooms in", "equal", kControl, keep_zoom, zoomed(1.25f)},
            {"zooms in", "plus", kControl | kShift, keep_zoom, zoomed(1.25f)},
            {"zooms in", "KP_Add", kControl, keep_zoom, zoomed(1.25f)},
            {"zooms out", "minus", kControl, keep_zoom, zoomed(0.8f)},
            {"zooms out", "KP_Subtract", kControl, keep_zoom, zoomed(0.8f)},
            {"shows the source line's page", "F4", kNoModifier, [&] { caret_to(view, "Mathematical formulas"); },
             [] { return Preview.slide.first_page > 0; }},
            {"goes to the page asked for", "g", kControl, [&] { dialog.Arm("1"); },
             [&] { return dialog.Answered() == "Go to Page" && Preview.slide.first_page == 0; }},
            {"finds again on the pages", "F3", kNoModifier,
             [&] {
                 ASSERT_EQ(PS_runstring("/.findtext (ellipsis) def"), 0);
                 Put_Caret(view, 0, 0);
             },
             [&] { return Preview_Selection().active && source_caret_line() == source_line_of(text_, "ellipsis"); }},
            {"find and replace", "f", kControl, [&] { dialog.Arm(); },
             [&] { return dialog.Answered() == "Find and Replace"; }},
            {"cuts", "x", kControl,
             keys({{"Home", kControl}, {"End", kShift}},
                  [=] { return Selected(view, 0, 0, 0, static_cast<int>(first_line.size())); }),
             [=] { return text(buffer_without_it)() && Clipboard_Text() == first_line; }},
            {"undoes", "z", kControl, nullptr, text(shown)},
            {"redoes", "y", kControl, nullptr, text(buffer_without_it)},
            {"saves", "s", kControl, nullptr, [=] { return file_text(path) == without_it; }},
            {"pastes", "v", kControl, nullptr, text(shown)},
            {"selects all", "a", kControl, nullptr,
             [=] { return Selected(view, 0, 0, lastline, buf_line(view->buffer, lastline)->length); }},
            {"copies", "c", kControl, keys({{"Home", kControl}, {"End", kShift}}, [=] { return !Selected(view, 0, 0, lastline, 0); }),
             [=] { return Clipboard_Text() == first_line; }},
            {"a new document", "n", kControl, nullptr, [=] { return sources_open() == pages + 1; }},
            {"opens a file", "o", kControl, nullptr, [=] { return sources_open() == pages + 2; }},
            {"closes the document", "w", kControl, nullptr, [=] { return sources_open() == pages + 1; }},
        });
}

// The page's own keys, pressed on the page with its caret in "ellipsis":
// the caret moves by a character, a word, a line and to the line's ends,
// Shift selects, the page scrolls by a window, and Ctrl+Tab gives the
// keyboard to the source.
TEST_F(PrologKeys, EveryKeyOfThePageDoesItsCommand) {
    Viewport* view = sample("page2e");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(PS_runstring("0 .gotopage"), 0);
    paint();
    int word = -1;
    // The word scrolled into the window.
    for (int scrolled = 0; scrolled < 2; ++scrolled) {
        paint();
        word = word_with_source("ellipsis");
        ASSERT_GE(word, 0) << "ellipsis is not on the first page";
        if (scrolled > 0) break;
        Preview.slide.scroll_y += Preview_Stops().points[static_cast<size_t>(word)].y - Preview.slide.window_height / 2;
        DVIScrollUpdateBars(&Preview.slide);
    }
    const auto stop = [](int index) { return Preview_Stops().points[static_cast<size_t>(index)]; };
    const int middle = word + 3;
    const int middle_y = stop(middle).y;
    const auto in_word = [&] {
        paint();
        ASSERT_EQ(Caret_At_Point(stop(middle).x + 1, stop(middle).y - 3), 1);
        ASSERT_EQ(Preview.caret_stop_index, middle);
        Preview_Selection().active = false;
    };
    const auto caret = [] { return Preview.caret_stop_index; };
    int top = 0;
    const auto keep_top = [&] { top = Preview.slide.scroll_y; };
    Press_Key_Table([] { return Current_Preview(); },
        {
            {"caret left", "Left", kNoModifier, in_word, [&] { return caret() == middle - 1; }},
            {"caret right", "Right", kNoModifier, in_word, [&] { return caret() == middle + 1; }},
            {"word start", "Left", kControl, in_word, [&] { return caret() == word; }},
            {"word end", "Right", kControl, in_word, [&] { return caret() == word + 8; }},
            {"line up", "Up", kNoModifier, in_word, [&] { return caret() >= 0 && stop(caret()).y < middle_y; }},
            {"line down", "Down", kNoModifier, in_word, [&] { return caret() >= 0 && stop(caret()).y > middle_y; }},
            {"line start", "Home", kNoModifier, in_word,
             [&] { return caret() >= 0 && caret() < word && stop(caret()).y == middle_y; }},
            {"line end", "End", kNoModifier, in_word,
             [&] { return caret() > word + 8 && stop(caret()).y == middle_y; }},
            {"selects", "Right", kShift, in_word, [&] { return caret() == middle + 1 && Preview_Selection().active; }},
            {"scrolls down a window", "Next", kNoModifier, keep_top, [&] { return Preview.slide.scroll_y > top; }},
            {"scrolls up a window", "Prior", kNoModifier, keep_top, [&] { return Preview.slide.scroll_y < top; }},
            {"to the source", "Tab", kControl, nullptr, [&] { return wxWindow::FindFocus() == view->window; }},
        });
}

// The page's context menu: a right click on a word of the page opens it,
// and each item's letter, pressed while the menu holds the keyboard, does
// the item's command.
TEST_F(PrologKeys, EveryItemOfThePagesContextMenuDoesItsCommand) {
    Viewport* view = sample("menu2e");
    ASSERT_NE(view, nullptr);
    // The word clicked: "ellipsis" on the first page, which has its source,
    // scrolled into the window; its place there.
    const auto ellipsis_in_window = [](int* x, int* y) {
        for (int scrolled = 0; scrolled < 2; ++scrolled) {
            paint();
            const int word = word_with_source("ellipsis");
            if (word < 0) return false;
            *x = Preview_Stops().points[static_cast<size_t>(word)].x + 2;
            *y = Preview_Stops().points[static_cast<size_t>(word)].y - 2;
            if (scrolled > 0) break;
            Preview.slide.scroll_y += *y - Preview.slide.window_height / 2;
            DVIScrollUpdateBars(&Preview.slide);
        }
        return true;
    };
    const int ellipsis_line = source_line_of(text_, "ellipsis");

    // Presses the item's letter once the menu is up.
    std::string letter;
    int windows = 0;
    wxTimer chooser;
    chooser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!letter.empty() && pellix::testing::Viewable_Top_Windows(true) > windows &&
            pellix::testing::Press_Grabbed_Key(letter))
            letter.clear();
    });
    chooser.Start(20);
    ScriptDialogAnswer dialog;
    struct ItemCase {
        const char* item;
        const char* letter;
        std::function<void()> before;
        std::function<bool()> done;
    } cases[] = {
        // The click puts the caret of the page, and with it the source's,
        // on the word: the command gives the source the keyboard.
        {"Go to Source", "s",
         [&] {
             Put_Caret(view, 0, 0);
             Current_Preview()->SetFocus();
         },
         [&] { return source_caret_line() == ellipsis_line && wxWindow::FindFocus() == view->window; }},
        {"Go to Page...", "g", [&] { dialog.Arm("2"); },
         [&] { return dialog.Answered() == "Go to Page" && Preview.slide.first_page == 1; }},
        {"Find in Preview...", "f", [&] { dialog.Arm("ellipsis"); },
         [&] { return dialog.Answered() == "Find in Preview" && source_caret_line() == ellipsis_line; }},
        {"Find Again", "a", [&] { Put_Caret(view, 0, 0); },
         [&] { return Preview_Selection().active && source_caret_line() == ellipsis_line; }},
        {"Copy Text", "c", [] { wxTheClipboard->Clear(); }, [] { return Clipboard_Text() == "ellipsis"; }},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.item);
        // Each item from the first page, where the word is.
        ASSERT_EQ(PS_runstring("0 .gotopage"), 0);
        int x = 0, y = 0;
        ASSERT_TRUE(ellipsis_in_window(&x, &y)) << "ellipsis is not on the first page";
        c.before();
        windows = pellix::testing::Viewable_Top_Windows(true);
        letter = c.letter;
        std::string why;
        ASSERT_TRUE(pellix::testing::Click_In(Current_Preview(), x, y, 3, 1, &why)) << why;
        EXPECT_TRUE(Run_Wx_Events_Until(c.done, 20)) << "the item did not do its command";
        ASSERT_TRUE(Run_Wx_Events_Until([&] { return pellix::testing::Viewable_Top_Windows(true) == windows; }, 20))
            << "the menu stayed open";
    }
}

}  // namespace
