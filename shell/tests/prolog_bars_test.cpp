// The installed prolog's bars and Find and Replace on the user's road:
// the TeX error bar lists an undefined control sequence with its line and
// choosing it puts the caret there; the busy sign shows while the engine
// works; the main toolbar's tools run their commands and show their
// images; the math toolbar types its TeX; Find and Replace finds,
// replaces and replaces all in the source.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/choice.h>

#include "dvi/engine/engine_files.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "editor/editing.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/status_bar.h"
#include "shell/tests/find_dialog_driver.h"
#include "shell/tests/preview_fixture.h"
#include "shell/tests/buffer_text.h"
#include "shell/update_step.h"

namespace {

constexpr int MAIN_BAR = 0, MATH_BAR = 1, ERROR_BAR = 2, LATEX_BAR = 3;
constexpr int ERROR_LIST = 1301;
constexpr int MENU_FIND = 206, MENU_MATH_BAR = 412;

std::vector<std::string> boxes;
int record_box(const wxString& text, const wxString& caption, long) {
    boxes.push_back(std::string(caption.utf8_str()) + ": " + std::string(text.utf8_str()));
    return wxID_NO;
}

// What the engine wrote on its terminal, to tell why a case failed.
std::string console_text() {
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (std::string(b->name) == "* Console *") return buffer_text(b);
    return {};
}

bool pane_shown(int slot) {
    wxWindow* bar = GetBarWindow(slot);
    return bar && App_MainFrame->Panes().GetPane(bar).IsOk() && App_MainFrame->Panes().GetPane(bar).IsShown();
}

// The busy sign in the status bar, seen from inside the engine's run: the
// event the engine sends for its first error records whether it shows.
constexpr int BUSY_SIGN = 901;
bool busy_during_run = false;
void (*engine_event)(const char*, int, bool) = nullptr;
void event_seeing_busy_sign(const char* event, int count, bool on) {
    busy_during_run = App_MainFrame->StatusBar()->FindWindow(BUSY_SIGN) != nullptr;
    engine_event(event, count, on);
}

class PrologBars : public PreviewPane {
protected:
    void SetUp() override {
        boxes.clear();
        box_before_ = MessageBox_SetShow(record_box);
    }
    void TearDown() override {
        close_documents();
        MessageBox_SetShow(box_before_);
    }
    static void tool(int slot, int id) {
        auto* bar = dynamic_cast<wxAuiToolBar*>(GetBarWindow(slot));
        ASSERT_NE(bar, nullptr) << "no toolbar in slot " << slot;
        ASSERT_NE(bar->FindTool(id), nullptr) << "no tool " << id;
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(bar);
        bar->ProcessWindowEvent(click);
    }
    MessageBoxShow box_before_ = nullptr;
};

// ---- The TeX error bar and the busy sign ---------------------------------

// The error chosen in the bar's list, as the user chooses it. The heading
// shows again, so that choosing the same error again is a change too.
void choose_error(wxChoice* list, int index) {
    list->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(index);
    list->ProcessWindowEvent(chosen);
    EXPECT_EQ(list->GetSelection(), 0);
}

std::string status_field(int id) {
    return App_MainFrame->StatusBar()->GetStatusText(StatusFieldOfId(id)).utf8_str().data();
}

TEST_F(PrologBars, ErrorBarListsEveryErrorInOrderAndGoesToEach) {
    const std::string text =
        "\\documentclass{article}\n\\begin{document}\n\\section{One}\nFirst paragraph of text.\n\n"
        "Here \\undefinedone{} is.\n\nSecond paragraph.\n\n\\undefinedtwo\n\\undefinedthree\n"
        "Text $x^2 \\undefinedfour$.\n\\end{document}\n";
    const TeXLink::ShellHooks hooks = TeXLink::Shell();
    TeXLink::ShellHooks seeing = hooks;
    engine_event = hooks.run_event;
    seeing.run_event = event_seeing_busy_sign;
    TeXLink::Set_Shell_Hooks(seeing);
    Viewport* view = open_and_typeset("badcs", text);
    TeXLink::Set_Shell_Hooks(hooks);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(busy_during_run) << "the busy sign shows while the engine works";
    EXPECT_EQ(App_MainFrame->StatusBar()->FindWindow(BUSY_SIGN), nullptr) << "and goes when it is done";

    EXPECT_TRUE(pane_shown(ERROR_BAR));
    auto* list = dynamic_cast<wxChoice*>(FindBarControl(ERROR_BAR, ERROR_LIST));
    ASSERT_NE(list, nullptr);
    // latex's errors, in its order; the caret goes after the text TeX read
    // of the line (the undefined name).
    struct Expected {
        const char* entry;
        int line, column;
    } errors[] = {
        {"badcs.tex:6: Undefined control sequence.", 6, 18},
        {"badcs.tex:10: Undefined control sequence.", 10, 13},
        {"badcs.tex:11: Undefined control sequence.", 11, 15},
        {"badcs.tex:12: Undefined control sequence.", 12, 24},
    };
    ASSERT_EQ(list->GetCount(), 5u) << console_text();
    EXPECT_EQ(list->GetString(0), "4 TeX errors:");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(errors[i].entry);
        EXPECT_EQ(list->GetString(i + 1), errors[i].entry);
        view->cursor = view->regionstart = view->regionend = TextPos{0, 0};
        choose_error(list, i + 1);
        EXPECT_EQ(view->cursor.line, errors[i].line - 1);
        EXPECT_EQ(view->cursor.column, errors[i].column);
        EXPECT_EQ(status_field(301), std::to_string(errors[i].line) + ":" + std::to_string(errors[i].column + 1));
    }

    // Corrected and typeset again: no errors, no bar.
    for (int line : {11, 10, 9, 5}) {
        TextBuffer* b = view->buffer;
        const std::string content(LineBody_text(buf_line(b, line)), buf_line(b, line)->length);
        const size_t at = content.find("\\undefined");
        ASSERT_NE(at, std::string::npos) << line;
        size_t end = at + 1;
        while (end < content.size() && std::isalpha(static_cast<unsigned char>(content[end]))) ++end;
        buf_delete(b, line, static_cast<int>(at), line, static_cast<int>(end));
    }
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, 172, 0), 0);
    EXPECT_TRUE(TeXLink::TeX_Errors().empty()) << console_text();
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_FALSE(pane_shown(ERROR_BAR));
}

// A \section whose brace is never closed: latex ends with no page, and
// the bar lists the error, which leads to the end of the file.
TEST_F(PrologBars, AnUnclosedBraceIsListedAndLeadsToTheFilesEnd) {
    Viewport* view =
        open_and_typeset("unclosed", "\\documentclass{article}\n\\begin{document}\n\\section{Title\n\nText.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(pane_shown(ERROR_BAR));
    auto* list = dynamic_cast<wxChoice*>(FindBarControl(ERROR_BAR, ERROR_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u) << console_text();
    EXPECT_EQ(list->GetString(1), "unclosed.tex:6: File ended while scanning use of \\@xdblarg.");
    choose_error(list, 1);
    EXPECT_EQ(view->cursor.line, 5);
    EXPECT_EQ(view->cursor.column, 0);
}

// A figure the page leaves blank (a PNG through graphicx's dvipdfmx
// option, which only dvipdfmx draws) is listed in the bar with what to do
// once its page is drawn, and choosing it shows that page; the figure
// taken out, its page drawn again, the bar goes.
TEST_F(PrologBars, ErrorBarListsAFigureThePageLeftBlankAndGoesToItsPage) {
    const std::string folder = Home() + "/blankfigure";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/fig.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    const std::string text =
        "\\documentclass{article}\n\\usepackage[dvipdfmx]{graphicx}\n\\begin{document}\nFirst page.\n"
        "\\newpage\nA figure: \\includegraphics[bb=0 0 40 30]{fig.png}\n\\end{document}\n";
    Viewport* view = open_and_typeset("blankfigure", text);
    ASSERT_NE(view, nullptr);
    const auto drawn = [] {
        paint();
        wxTheApp->ProcessPendingEvents();
    };
    drawn();
    EXPECT_FALSE(pane_shown(ERROR_BAR)) << "the first page has no figure";
    constexpr int MENU_FIRST_PAGE = 408, MENU_LAST_PAGE = 409;
    menu(MENU_LAST_PAGE);
    drawn();
    ASSERT_TRUE(pane_shown(ERROR_BAR)) << Recent_Messages(40);
    auto* list = dynamic_cast<wxChoice*>(FindBarControl(ERROR_BAR, ERROR_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetString(0), "1 figure not drawn:");
    EXPECT_EQ(list->GetString(1),
              "Figure fig.png not drawn: load graphicx with the dvips option, or use EPS (pdf:image is dvipdfmx's).");
    menu(MENU_FIRST_PAGE);
    drawn();
    ASSERT_EQ(Preview.slide.first_page, 0);
    choose_error(list, 1);
    EXPECT_EQ(Preview.slide.first_page, 1) << "choosing the figure shows its page";

    // The figure taken out of the source and the page drawn again.
    TextBuffer* b = view->buffer;
    const std::string line(LineBody_text(buf_line(b, 5)), buf_line(b, 5)->length);
    ASSERT_EQ(line.rfind("A figure", 0), 0u) << line;
    buf_delete(b, 5, 8, 5, static_cast<int>(line.size()));
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, 172, 0), 0);
    drawn();
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_FALSE(pane_shown(ERROR_BAR));
}

// ---- Toolbars -------------------------------------------------------------

TEST_F(PrologBars, MainToolbarShowsItsImagesAndRunsItsCommands) {
    ASSERT_TRUE(pane_shown(MAIN_BAR));
    auto* bar = dynamic_cast<wxAuiToolBar*>(GetBarWindow(MAIN_BAR));
    ASSERT_NE(bar, nullptr);
    for (const int id : {100, 101, 102, 300, 110, 115, 400, 401, 408, 407, 406, 409, 206, 412}) {
        wxAuiToolBarItem* item = bar->FindTool(id);
        ASSERT_NE(item, nullptr) << "tool " << id;
        const wxImage image = item->GetBitmapBundle().GetBitmap(wxDefaultSize).ConvertToImage();
        ASSERT_TRUE(image.IsOk()) << "tool " << id << " has no image";
        EXPECT_TRUE(image.IsTransparent(0, 0)) << "tool " << id << ": the grey ground is transparent";
    }
    // The New tool opens a new document as File > New does.
    int before = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) before += std::string(b->name).find("Untitled-") != std::string::npos;
    tool(MAIN_BAR, MENU_NEW);
    int after = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) after += std::string(b->name).find("Untitled-") != std::string::npos;
    EXPECT_EQ(after, before + 1);
}

// A right click on a tool of the main toolbar says in the status bar what
// the tool does; its command does not run.
TEST_F(PrologBars, ARightClickOnAToolSaysWhatItDoes) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(GetBarWindow(MAIN_BAR));
    ASSERT_NE(bar, nullptr);
    const struct {
        int tool;
        const char* text;
    } cases[] = {{300, "Typeset (F5)"}, {400, "Zoom in"}, {412, "Math toolbar"}};
    for (const auto& c : cases) {
        wxAuiToolBarEvent click(wxEVT_AUITOOLBAR_RIGHT_CLICK, bar->GetId());
        click.SetEventObject(bar);
        click.SetToolId(c.tool);
        bar->ProcessWindowEvent(click);
        EXPECT_EQ(status_field(305), c.text) << c.tool;
    }
    EXPECT_FALSE(pane_shown(MATH_BAR)) << "the math toolbar tool's command did not run";
}

TEST_F(PrologBars, MathToolbarTogglesAndTypesItsTeXAtTheCaret) {
    ASSERT_FALSE(pane_shown(MATH_BAR));
    tool(MAIN_BAR, MENU_MATH_BAR);
    EXPECT_TRUE(pane_shown(MATH_BAR));

    ASSERT_EQ(menu(MENU_NEW), 0);
    Viewport* view = nullptr;
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (std::string(b->name).find("Untitled-") != std::string::npos && b->views) view = b->views;
    ASSERT_NE(view, nullptr);
    // No source typeset yet, the buttons type into the page the user sees.
    Shell_Events.main_source_view = nullptr;
    // Which button types what; the caret goes into the first braces.
    const auto button = [](int id) {
        wxWindow* control = FindBarControl(MATH_BAR, id);
        ASSERT_NE(control, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, control->GetId());
        click.SetEventObject(control);
        control->ProcessWindowEvent(click);
    };
    // The click leaves the keyboard in the source, not on the button.
    FindBarControl(MATH_BAR, 1207)->SetFocus();
    button(1207);  // a fraction
    EXPECT_EQ(wxWindow::FindFocus(), static_cast<wxWindow*>(view->window));
    EXPECT_EQ(buffer_text(view->buffer), "\\frac{}{}\n");
    EXPECT_EQ(view->cursor.column, 6);
    button(1201);  // alpha, inside the numerator
    EXPECT_EQ(buffer_text(view->buffer), "\\frac{\\alpha}{}\n");
    EXPECT_EQ(view->cursor.column, 12);

    ASSERT_EQ(menu(MENU_MATH_BAR), 0);
    EXPECT_FALSE(pane_shown(MATH_BAR));
}

// The caret entering a formula swaps the LaTeX toolbar for the math one,
// leaving it swaps them back: the source's caret and the page's alike,
// and closing the document it stands in.
TEST_F(PrologBars, MathAndLaTeXToolbarsTakeTurnsAsTheCaretEntersAFormula) {
    Viewport* view = open_and_typeset(
        "formula", "\\documentclass{article}\n\\begin{document}\nSome words $x+y=z$ and more words.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    paint();
    const struct {
        const char* where;
        int16_t column;
        bool math;
    } steps[] = {{"in the words", 2, false},  {"in the formula", 14, true}, {"after it", 24, false},
                 {"in it again", 12, true}, {"at the line's start", 0, false}};
    for (const auto& step : steps) {
        view->cursor = view->regionstart = view->regionend = TextPos{2, step.column};
        update(view);
        EXPECT_EQ(pane_shown(MATH_BAR), step.math) << step.where;
        EXPECT_EQ(pane_shown(LATEX_BAR), !step.math) << step.where;
    }
    // On the page: the caret put on a character of the formula, then on one
    // of the words.
    const StopPointList& stops = Preview_Stops();
    int in_formula = -1, in_words = -1;
    for (int i = 0; i < stops.count; ++i) {
        const StopPoint& p = stops.points[static_cast<size_t>(i)];
        if (!Stop_Is_Char(p) || p.line != 3) continue;
        if (p.flags & STOP_MATH) {
            if (in_formula < 0) in_formula = i;
        } else if (in_words < 0) {
            in_words = i;
        }
    }
    ASSERT_GE(in_formula, 0);
    ASSERT_GE(in_words, 0);
    DVI_Update_Caret(in_formula, 0);
    EXPECT_TRUE(pane_shown(MATH_BAR));
    EXPECT_FALSE(pane_shown(LATEX_BAR));
    DVI_Update_Caret(in_words, 0);
    EXPECT_FALSE(pane_shown(MATH_BAR));
    EXPECT_TRUE(pane_shown(LATEX_BAR));
    // The document closed with its caret in the formula: no caret is left
    // in a formula, the LaTeX toolbar is back.
    DVI_Update_Caret(in_formula, 0);
    ASSERT_TRUE(pane_shown(MATH_BAR));
    close_documents();
    EXPECT_FALSE(pane_shown(MATH_BAR));
    EXPECT_TRUE(pane_shown(LATEX_BAR));
}

// ---- Find and Replace -----------------------------------------------------

struct FindCase {
    const char* name;
    std::vector<FindDialogStep> steps;
    TextPos cursor;  // where the caret starts
    std::string result;
    TextPos region_start, region_end;  // the selection afterwards
    std::vector<std::string> boxes;
};

class FindReplace : public PrologBars, public ::testing::WithParamInterface<FindCase> {};

const char* const kText = "Cat and cat.\nA cat, a CAT.\n";

TEST_P(FindReplace, WorksOnTheSource) {
    ASSERT_EQ(menu(MENU_NEW), 0);
    Viewport* view = nullptr;
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (std::string(b->name).find("Untitled-") != std::string::npos && b->views) view = b->views;
    ASSERT_NE(view, nullptr);
    Shell_Events.main_source_view = view;
    int line;
    short column;
    buf_inserttext(view->buffer, 0, 0, kText, static_cast<int>(std::string(kText).size()) - 1, &line, &column, 0);
    view->cursor = view->regionstart = view->regionend = GetParam().cursor;
    RunFindDialog(MENU_FIND, GetParam().steps);
    EXPECT_EQ(buffer_text(view->buffer), GetParam().result);
    EXPECT_EQ(view->regionstart.line, GetParam().region_start.line);
    EXPECT_EQ(view->regionstart.column, GetParam().region_start.column);
    EXPECT_EQ(view->regionend.line, GetParam().region_end.line);
    EXPECT_EQ(view->regionend.column, GetParam().region_end.column);
    EXPECT_EQ(boxes, GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FindReplace,
    ::testing::Values(
        FindCase{"FindNextIgnoresCaseAndSelects", {{"cat", "", false, 13}}, {0, 1}, kText, {0, 8}, {0, 11}, {}},
        FindCase{"FindNextTwiceGoesOn", {{"cat", "", false, 13}, {"cat", "", false, 13}}, {0, 1}, kText,
                 {1, 2}, {1, 5}, {}},
        FindCase{"MatchCaseSkipsOtherCases", {{"CAT", "", true, 13}}, {0, 0}, kText, {1, 9}, {1, 12}, {}},
        FindCase{"FindGoesRoundToTheStart", {{"Cat", "", true, 13}}, {0, 5}, kText, {0, 0}, {0, 3}, {}},
        FindCase{"NotFoundSaysSo", {{"dog", "", false, 13}}, {0, 0}, kText, {0, 0}, {0, 0},
                 {"Find and Replace: Not found: dog"}},
        FindCase{"ReplaceReplacesTheSelectedMatchAndFindsTheNext",
                 {{"cat", "dog", true, 13}, {"cat", "dog", true, 14}}, {0, 0},
                 "Cat and dog.\nA cat, a CAT.\n", {1, 2}, {1, 5}, {}},
        FindCase{"ReplaceWithoutASelectedMatchOnlyFinds", {{"cat", "dog", true, 14}}, {0, 0}, kText, {0, 8},
                 {0, 11}, {}},
        FindCase{"ReplaceAllCountsAndTakesAReplacementHoldingThePattern", {{"cat", "cats", false, 15}}, {0, 0},
                 "cats and cats.\nA cats, a cats.\n", {1, 14}, {1, 14}, {"Find and Replace: 4 replaced"}}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

}  // namespace
