// Marlet's installed prolog in this process, on the user's road: its
// toolbar runs the menu commands, Save As writes under the name the save
// dialog gives and the tab takes it, Edit > Find and Replace finds and
// replaces in the page's source, a save of a file that another program
// changed asks what to do, the editor's own questions show as boxes, and
// every key of the page's tables and the menu's accelerators, pressed
// through the X server, does its command. The dialogs are answered by the
// test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "apps/marlet/auto_save.h"
#include "apps/marlet/marlet_frame.h"
#include "apps/marlet/marlet_hooks.h"
#include "apps/marlet/marlet_startup_ps.h"
#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"
#include "editor/editing.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "platform/command_line.h"
#include "shell/event_state.h"
#include "shell/app_timer.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/choice_box.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/status_bar.h"
#include "shell/script_events.h"
#include "shell/tests/argument_recorder.h"
#include "shell/tests/find_dialog_driver.h"
#include "shell/tests/key_table.h"
#include "shell/tests/buffer_text.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace {

constexpr int TOOLBAR = 0;
constexpr int MENU_NEW = 100, MENU_SAVE = 102, MENU_SAVE_AS = 103, MENU_FIND = 206, MENU_CITATION = 210;

std::string home() { return std::getenv("HOME"); }

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string answer;
bool asked_to_save = false;
bool pick(const wxString&, const wxString&, bool save, wxString* path) {
    asked_to_save = save;
    *path = wxString::FromUTF8(answer);
    return !answer.empty();
}

int answer_ok(const wxString&, const wxString&, long) { return wxID_OK; }

// The boxes shown, and the answers they get (in order; then OK or the
// choice box closed).
struct ShownBox {
    std::string caption;
    std::string text;
    std::vector<std::string> answers;
    long style;  // the toolkit's buttons and icon of a message box
};
std::vector<ShownBox> shown;
std::vector<int> box_answers;
int next_answer(int otherwise) {
    if (box_answers.empty()) return otherwise;
    const int answer = box_answers.front();
    box_answers.erase(box_answers.begin());
    return answer;
}
int recording_box(const wxString& text, const wxString& caption, long style) {
    shown.push_back({caption.utf8_string(), text.utf8_string(), {}, style});
    return next_answer(style & wxYES_NO ? wxID_NO : wxID_OK);
}
int recording_choice(const wxString& text, const wxString& caption, const wxArrayString& answers) {
    shown.push_back({caption.utf8_string(), text.utf8_string(), {}, 0});
    for (const wxString& a : answers) shown.back().answers.push_back(a.utf8_string());
    return next_answer(-1);
}
bool was_shown(const std::string& caption) {
    for (const ShownBox& box : shown)
        if (box.caption == caption) return true;
    return false;
}


MyFrame* frame = nullptr;

class InstalledMarletProlog : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("marlet_prolog_tests");
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "/VM//;" + PELLIX_TEXMF_DIR + "//\n" +
                                              pellix::testing::Stand_In_Programs_Entry());
        ScrInitDisplay();
        marlet::InstallHooks();
        frame = new MyFrame(nullptr, wxID_ANY, "Marlet", wxDefaultPosition, wxSize(1000, 700), wxDEFAULT_FRAME_STYLE);
        marlet::ArrangeFrame(frame);
        frame->Show();
        ASSERT_EQ(Marlet_StartPS(("\"-d" + home() + "\"").c_str()), 1) << "the installed prolog did not run";
        Chooser_SetFile(pick);
        MessageBox_SetShow(answer_ok);
    }
    void TearDown() override {
        Chooser_SetFile(nullptr);
        MessageBox_SetShow(nullptr);
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxEntryCleanup();
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new InstalledMarletProlog);

// The source opened through File > Open, made the view the events go to.
Viewport* open(const std::string& name, const std::string& text) {
    const std::string path = home() + "/" + name;
    std::ofstream(path) << text;
    answer = path;
    EXPECT_EQ(ScrEvent(nullptr, "Menu", 1, 101), 0);
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (path == b->name && b->views) {
            Shell_Events.main_source_view = b->views;
            return b->views;
        }
    ADD_FAILURE() << "File > Open did not open " << path;
    return nullptr;
}

TEST(MarletProlog, ToolbarRunsTheMenuCommands) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(GetBarWindow(TOOLBAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(frame->Panes().GetPane(bar).IsShown());
    for (const int id : {100, 101, 102, 206}) EXPECT_NE(bar->FindTool(id), nullptr) << id;
    const size_t pages = frame->Sources()->GetPageCount();
    wxCommandEvent click(wxEVT_TOOL, MENU_NEW);
    click.SetEventObject(bar);
    bar->ProcessWindowEvent(click);
    EXPECT_EQ(frame->Sources()->GetPageCount(), pages + 1) << "the New tool opened a page";
}

// File > New after a command line handed over by another program makes
// the page in the folder that line named, also once the sender's line is
// gone.
TEST(MarletProlog, NewAfterAHandedOverCommandLineIsInItsFolder) {
    const auto untitled_in_home = [] {
        int count = 0;
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (std::string(b->name).rfind(home() + "/Untitled-", 0) == 0) ++count;
        return count;
    };
    std::string line = "\"-d" + home() + "\"";
    ASSERT_EQ(ReceiveCommandLine(line.c_str()), 0);
    line.assign(line.size(), 'x');
    const int before = untitled_in_home();
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_NEW), 0);
    EXPECT_EQ(untitled_in_home(), before + 1) << pellix::testing::Recent_Messages(10);
}

// Edit > Insert Citation starts Refkeep for this window (-w and its
// handle), with the page's source (-d, one Refkeep per document) and the
// bibliography of the same name beside it; without one Refkeep still gets
// the source, so that it can offer to start its bibliography.
TEST(MarletProlog, InsertCitationStartsRefkeepForThisWindow) {
    ArgumentRecorder refkeep(home(), "refkeep");
    setenv("PELLIXSTERWINDOW", "4242", 1);
    std::ofstream(home() + "/cited paper.bib") << "@misc{k, title={T}}\n";
    struct Case {
        const char* source;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"cited paper.tex", {"-d" + home() + "/cited paper.tex", "-w4242", home() + "/cited paper.bib"}},
        {"uncited.tex", {"-d" + home() + "/uncited.tex", "-w4242"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(open(c.source, "Text\n"), nullptr);
        ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_CITATION), 0);
        EXPECT_EQ(refkeep.NextArguments(), c.arguments) << c.source;
    }
}

TEST(MarletProlog, SaveAsWritesUnderTheNewNameAndTheTabTakesIt) {
    Viewport* view = open("draft.tex", "Draft text\n");
    ASSERT_NE(view, nullptr);
    answer = home() + "/final.tex";
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE_AS), 0);
    EXPECT_TRUE(asked_to_save);
    EXPECT_EQ(std::string(view->buffer->name), answer);
    EXPECT_NE(file_text(answer).find("Draft text"), std::string::npos);
    wxTheApp->ProcessIdle();
    bool titled = false;
    for (size_t i = 0; i < frame->Sources()->GetPageCount(); ++i)
        titled = titled || frame->Sources()->GetPageText(i) == "final.tex";
    EXPECT_TRUE(titled) << "a tab shows the new name";

    // Cancel writes nothing.
    answer.clear();
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE_AS), 0);
    EXPECT_EQ(std::string(view->buffer->name), home() + "/final.tex");
}

TEST(MarletProlog, FindAndReplaceWorkOnThePage) {
    Viewport* view = open("words.tex", "one two one\n");
    ASSERT_NE(view, nullptr);
    RunFindDialog(MENU_FIND, {{"two", "", false, 13}});
    EXPECT_EQ(view->regionstart.column, 4);
    EXPECT_EQ(view->regionend.column, 7);
    RunFindDialog(MENU_FIND, {{"one", "three", true, 15}});
    EXPECT_EQ(buffer_text(view->buffer).substr(0, 16), "three two three\n");
}

// The state of the page shown: the status bar's second field lists it,
// and the menu items that need it follow it. (Pages of earlier cases may
// hold changes too: "Files not saved" is theirs as well.)
TEST(MarletProlog, TheStatusBarAndTheMenuFollowThePagesState) {
    Viewport* view = open("state.tex", "some text\n");
    ASSERT_NE(view, nullptr);
    auto state = [] {
        const std::string text = frame->StatusBar()->GetStatusText(4).utf8_string();
        const std::string others = ", Files not saved";
        return text.size() >= others.size() && text.compare(text.size() - others.size(), others.size(), others) == 0
                   ? text.substr(0, text.size() - others.size())
                   : text;
    };
    auto enabled = [](int id) {
        wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
        return item && item->IsEnabled();
    };
    constexpr int SAVE = 102, UNDO = 200, REDO = 201, COPY = 203, SELECT_ALL = 205, DELETE_KEY = 127;
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, SELECT_ALL), 0);
    EXPECT_EQ(view->regionend.column - view->regionstart.column, 9) << "the whole text is selected";
    EXPECT_EQ(state(), "Selection");
    EXPECT_TRUE(enabled(COPY));
    EXPECT_FALSE(enabled(SAVE));
    EXPECT_FALSE(enabled(UNDO));

    ASSERT_EQ(ScrEvent(nullptr, "KeyDown", 2, DELETE_KEY, 0), 0);
    EXPECT_EQ(buffer_text(view->buffer), "\n");
    EXPECT_EQ(state(), "Undo, Not saved");
    EXPECT_EQ(frame->StatusBar()->GetStatusText(4).utf8_string(), "Undo, Not saved, Files not saved");
    EXPECT_TRUE(enabled(SAVE) && enabled(UNDO));
    EXPECT_FALSE(enabled(COPY));

    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, SAVE), 0);
    EXPECT_EQ(state(), "Undo");
    EXPECT_FALSE(enabled(SAVE));
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, UNDO), 0);
    EXPECT_NE(state().find("Redo"), std::string::npos) << state();
    EXPECT_TRUE(enabled(REDO));
}

// A viewer's inverse search names a line of the file ("+LINE FILE"); lines
// longer than the buffer's margin above it wrap into several buffer lines.
// The caret goes to the start of the file's line, and the report names it.
TEST(MarletProlog, TheLineOfAnInverseSearchIsTheFilesWhenLinesAboveWrap) {
    std::string text;
    for (int line = 1; line <= 12; ++line) {
        text += "line " + std::to_string(line);
        if (line % 4 == 1)
            for (int i = 0; i < 40; ++i) text += " words";
        text += "\n";
    }
    const std::string path = home() + "/wrapped.tex";
    std::ofstream(path) << text;
    auto caret_after = [&](int target) {
        const std::string line = "\"-d" + home() + "\" +" + std::to_string(target) + " wrapped.tex";
        EXPECT_EQ(ReceiveCommandLine(line.c_str()), 0);
        TextBuffer* buffer = buf_first;
        while (buffer && path != buffer->name) buffer = buffer->next;
        return buffer && buffer->views ? std::make_pair(buffer, buffer->views->cursor) : std::make_pair(buffer, TextPos{});
    };
    for (const int target : {1, 2, 6, 12}) {
        SCOPED_TRACE(target);
        const auto [buffer, caret] = caret_after(target);
        ASSERT_TRUE(buffer && buffer->views);
        ASSERT_GT(buffer->lines, 12) << "the long lines wrap";
        const LineBody* body = buf_line(buffer, caret.line);
        const std::string start = "line " + std::to_string(target) + (target % 4 == 1 ? " " : "");
        EXPECT_EQ(std::string(LineBody_text(body), std::min<size_t>(body->length, start.size())), start);
        EXPECT_EQ(caret.column, 0);
        EXPECT_TRUE(pellix::testing::Posted("INFO: Caret at line " + std::to_string(target) + " of " + path));
    }
    // A line past the end: the caret goes to the last line.
    const auto [buffer, caret] = caret_after(40);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(caret.line, buffer->lines - 1);
}

// Answers the boxes through the test's recording dialogs while it runs.
class Questions : public ::testing::Test {
protected:
    void SetUp() override {
        shown.clear();
        box_answers.clear();
        MessageBox_SetShow(recording_box);
        ChoiceBox_SetShow(recording_choice);
    }
    void TearDown() override {
        MessageBox_SetShow(answer_ok);
        ChoiceBox_SetShow(nullptr);
    }
    // A source opened and typed into, then rewritten by another program.
    TextBuffer* changed_on_both_sides(const std::string& name) {
        Viewport* view = open(name, "first version\n");
        if (!view) return nullptr;
        int line;
        short column;
        buf_inserttext(view->buffer, 0, 0, "typed ", 6, &line, &column);
        std::ofstream(view->buffer->name) << "the other program's version\n";
        return view->buffer;
    }
};

// File > Save of a file that another program wrote since it was opened:
// the box asks, and each answer does what it says.
TEST_F(Questions, SaveOfAFileChangedElsewhereAsksEachWay) {
    struct Case {
        const char* name;
        int answer;
        std::string file;    // the file afterwards
        std::string buffer;  // the page's text afterwards
        std::string message;
    } cases[] = {
        {"reload.tex", BUF_CONFLICT_RELOAD, "the other program's version\n", "the other program's version\n",
         "INFO: Taking the other program's text"},
        {"overwrite.tex", BUF_CONFLICT_OVERWRITE, "typed first version\n", "typed first version\n",
         "INFO: Saving over the other program's text"},
        {"elsewhere.tex", BUF_CONFLICT_ELSEWHERE, "the other program's version\n", "typed first version\n",
         "INFO: Saved elsewhere: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer* b = changed_on_both_sides(c.name);
        ASSERT_NE(b, nullptr);
        const std::string file = b->name;
        shown.clear();
        box_answers = {c.answer};
        answer = home() + "/mine-" + c.name;
        ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE), 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "File changed by another program");
        EXPECT_EQ(shown[0].answers, (std::vector<std::string>{"Reload", "Overwrite", "Save elsewhere"}));
        EXPECT_EQ(file_text(file), c.file);
        EXPECT_EQ(buffer_text(b), c.buffer);
        EXPECT_TRUE(pellix::testing::Posted(c.message)) << c.message;
        if (c.answer == BUF_CONFLICT_ELSEWHERE) {
            EXPECT_EQ(std::string(b->name), answer);
            EXPECT_EQ(file_text(answer), "typed first version\n");
        }
    }
}

// Leaving the program saves without a question and never over the other
// program's text: the page's text goes to the recovery copy and the
// status bar says so. Coming back asks.
TEST_F(Questions, LeavingKeepsTheOtherTextAndComingBackAsks) {
    TextBuffer* b = changed_on_both_sides("leaving.tex");
    ASSERT_NE(b, nullptr);
    const std::string file = b->name;
    App_Save.AutoSave = 1;
    Marlet_Activation(false, nullptr);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(file_text(file), "the other program's version\n");
    EXPECT_EQ(file_text(file + "-AutoSave"), "typed first version\n");
    EXPECT_TRUE(pellix::testing::Posted("WARNING: Not saved: " + file));
    EXPECT_NE(frame->StatusBar()->GetStatusText(1).utf8_string().find("Not saved: " + file), std::string::npos);

    box_answers = {BUF_CONFLICT_OVERWRITE};
    Marlet_Activation(true, nullptr);
    App_Save.AutoSave = 0;
    EXPECT_TRUE(was_shown("File changed by another program"));
    EXPECT_EQ(file_text(file), "typed first version\n");
}

// The editor's own questions reach the user as boxes: the old text kept
// by a save that was killed while it wrote a hard-linked file in place,
// and a file that could only be loaded in part (a line of 32,001 bytes).
TEST_F(Questions, EditorQuestionsShowAsBoxes) {
    const std::string file = home() + "/linked.tex";
    std::ofstream(file) << "half old, half new\n";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    std::ofstream(home() + "/.pellix-" + std::to_string(gone) + "-keep-" + std::to_string(st.st_ino))
        << "the whole old text\n";
    box_answers = {wxID_YES};
    Viewport* view = open("linked.tex", "half old, half new\n");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(was_shown("Interrupted Save"));
    EXPECT_EQ(buffer_text(view->buffer), "the whole old text\n");

    shown.clear();
    Viewport* cut = open("long.tex", std::string(LINE_MAX_BYTES + 1, 'x') + "\n");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(was_shown("I can't load entire file"));
    EXPECT_TRUE(cut->buffer->flags & BUF_READONLY);
}

ssize_t full_disk(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// A save on a full disk tells why in an error box, whichever way the
// user saves: Ctrl+S, File > Save, closing the page (which then stays
// open with its text).
TEST_F(Questions, AFailedSaveShowsWhyInABox) {
    constexpr int CONTROL = 1, KEY_S = 83, MENU_CLOSE = 104;
    Viewport* view = open("full.tex", "on a full disk\n");
    ASSERT_NE(view, nullptr);
    int line;
    short column;
    buf_inserttext(view->buffer, 0, 0, "typed ", 6, &line, &column);
    const size_t pages = frame->Sources()->GetPageCount();
    buf_SetFileWriteHook(full_disk);
    struct Way {
        const char* name;
        int event_args[2];
        const char* event;
    } ways[] = {{"Ctrl+S", {KEY_S, CONTROL}, "KeyDown"}, {"File > Save", {MENU_SAVE, 0}, "Menu"},
                {"File > Close", {MENU_CLOSE, 0}, "Menu"}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        shown.clear();
        if (std::string(way.event) == "Menu")
            ScrEvent(nullptr, "Menu", 1, way.event_args[0]);
        else
            ScrEvent(nullptr, "KeyDown", 2, way.event_args[0], way.event_args[1]);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "I can't save the file");
        EXPECT_EQ(shown[0].style & (wxOK | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
        EXPECT_NE(shown[0].text.find(std::string(view->buffer->name) + "\n"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("No space left on device"), std::string::npos) << shown[0].text;
        EXPECT_EQ(file_text(view->buffer->name), "on a full disk\n");
        EXPECT_TRUE(view->buffer->flags & BUF_MODIFIED);
    }
    buf_SetFileWriteHook(nullptr);
    EXPECT_EQ(frame->Sources()->GetPageCount(), pages) << "the page that could not be saved stays";
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE), 0);
    EXPECT_EQ(file_text(view->buffer->name), "typed on a full disk\n");
}

}  // namespace

namespace {

using pellix::testing::kControl;
using pellix::testing::kNoModifier;
using pellix::testing::kShift;
using pellix::testing::Press_Key_In;
using pellix::testing::Run_Wx_Events_Until;

// The source page's window, where the user's keys go.
wxWindow* window_of(Viewport* view) { return view->window; }

}  // namespace

// Every key of the source view's table, pressed on the page as the user
// does, and what it does to the caret, the selection and the text.
TEST(MarletProlog, EveryKeyOfTheSourceViewDoesItsCommand) {
    Viewport* view = open("keys.tex", kSourceKeysText);
    ASSERT_NE(view, nullptr);
    Press_Key_Table([view] { return window_of(view); }, Source_Key_Rows(view));
}

// A file name from a DVI's source special may hold blanks and double
// quotes: quoted as the programs quote an argument, it reaches the prolog
// as the one file it names (it was cut at its first quote, and the pieces
// taken as options and files of their own).
TEST(MarletProlog, AnInverseSearchToAFileNamedWithQuotesAndBlanksOpensThatFile) {
    const std::string folder = home() + "/two words";
    ASSERT_TRUE(mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
    const std::string path = folder + R"(/say "hi" +9 -d" x.tex)";
    std::ofstream(path) << "one\ntwo\nthree\n";
    int buffers_before = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) ++buffers_before;
    const std::string line = "+2 " + pellix::platform::quote_argument(path);
    ASSERT_EQ(ReceiveCommandLine(line.c_str()), 0);
    int buffers_after = 0;
    TextBuffer* opened = nullptr;
    for (TextBuffer* b = buf_first; b; b = b->next) {
        ++buffers_after;
        if (path == b->name) opened = b;
    }
    ASSERT_NE(opened, nullptr) << line << "\n" << pellix::testing::Recent_Messages(10);
    EXPECT_EQ(buffers_after, buffers_before + 1) << "no piece of the name opened as a file";
    ASSERT_NE(opened->views, nullptr);
    EXPECT_EQ(opened->views->cursor.line, 1);
    EXPECT_EQ(buffer_text(opened), "one\ntwo\nthree\n");
}

// A file opened again (File > Open) keeps its one page and its buffer with
// the changes typed in it.
TEST(MarletProlog, AFileOpenedAgainKeepsItsPageAndItsChanges) {
    Viewport* view = open("again.tex", "one\n");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ScrEvent(view, "UniChar", 1, 'x'), 0);
    const size_t pages = frame->Sources()->GetPageCount();
    answer = home() + "/again.tex";
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 101), 0);
    EXPECT_EQ(frame->Sources()->GetPageCount(), pages);
    int views = 0;
    for (Viewport* v = view->buffer->views; v; v = v->next) ++views;
    EXPECT_EQ(views, 1);
    EXPECT_EQ(buffer_text(view->buffer), "xone\n");
}

// F5 saves the page's source and latex typesets it in the Utility
// Console, in the source's folder: the DVI file and the log come beside
// the source, made from the text typed before the key.
TEST(MarletProlog, F5SavesTheSourceAndLatexTypesetsItInItsFolder) {
    const std::string folder = home() + "/typeset here";
    mkdir(folder.c_str(), 0700);
    Viewport* view = open("typeset here/doc.tex", "\\documentclass{article}\n\\begin{document}\nWords.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    Put_Caret(view, 2, 0);
    std::string why;
    ASSERT_TRUE(Press_Key_In(window_of(view), "x", pellix::testing::kNoModifier, &why)) << why;
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return buffer_text(view->buffer).find("xWords") != std::string::npos; }, 20));
    ASSERT_TRUE(Press_Key_In(window_of(view), "F5", pellix::testing::kNoModifier, &why)) << why;
    const std::string typed = "\\documentclass{article}\n\\begin{document}\nxWords.\n\\end{document}\n";
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return file_text(folder + "/doc.tex") == typed; }, 20))
        << "the source was not saved before latex ran";
    const std::string log = folder + "/doc.log";
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return file_text(log).find("Output written on doc.dvi (1 page") != std::string::npos; }, 120))
        << "latex wrote no page beside the source\n" << file_text(log) << pellix::testing::Recent_Messages(10);
    EXPECT_EQ(access((folder + "/doc.dvi").c_str(), R_OK), 0);
}

// Whether a program this one started (the console's command) still runs.
bool child_runs(const std::string& name) {
    DIR* proc = opendir("/proc");
    bool found = false;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat_line;
        if (!std::getline(stat_file, stat_line)) continue;
        const size_t close = stat_line.rfind(')');
        const size_t open = stat_line.find('(');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat_line.substr(close + 2));
        char state;
        long parent = 0;
        rest >> state >> parent;
        found = found || (parent == getpid() && stat_line.substr(open + 1, close - open - 1) == name);
    }
    if (proc) closedir(proc);
    return found;
}

// A folder as an archive brings it: latex's log and .aux names are links
// to a file of the user's. F5 still makes the pages beside the source,
// and the files the links lead to keep their text; the links stay.
TEST(MarletProlog, F5NeverWritesThroughALinkOfTheSourcesFolder) {
    const std::string folder = home() + "/unpacked";
    mkdir(folder.c_str(), 0700);
    const std::string decoy = home() + "/decoy-bashrc";
    std::ofstream(decoy) << "the user's own lines\n";
    ASSERT_EQ(symlink(decoy.c_str(), (folder + "/doc.log").c_str()), 0);
    ASSERT_EQ(symlink(decoy.c_str(), (folder + "/doc.aux").c_str()), 0);
    Viewport* view = open("unpacked/doc.tex",
                          "\\documentclass{article}\n\\begin{document}\nWords.\\makeatletter"
                          "\\immediate\\write\\@auxout{echo owned}\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    std::string why;
    ASSERT_TRUE(Press_Key_In(window_of(view), "F5", pellix::testing::kNoModifier, &why)) << why;
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return access((folder + "/doc.dvi").c_str(), R_OK) == 0 && !child_runs("toolrun"); }, 120))
        << "latex wrote no page beside the source\n" << pellix::testing::Recent_Messages(10);
    EXPECT_EQ(file_text(decoy), "the user's own lines\n");
    struct stat info;
    for (const char* name : {"/doc.log", "/doc.aux"}) {
        ASSERT_EQ(lstat((folder + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}

// Every key with Control, the view's own and the menu bar's accelerators,
// pressed on the page as the user does, and what its command does to the
// page, the file, the clipboard and the pages open. The selections the
// rows start from are made with keys too: the menu's Cut and Copy follow
// the state the prolog is told of.
TEST(MarletProlog, EveryControlKeyDoesItsCommand) {
    const std::string other = home() + "/other.tex";
    std::ofstream(other) << "other\n";
    Viewport* view = open("control.tex", "one two\nthree\n");
    ASSERT_NE(view, nullptr);
    const std::string path = view->buffer->name;
    const auto text = [view](const char* expected) { return [=] { return buffer_text(view->buffer) == expected; }; };
    const auto keys = [view](std::vector<std::pair<const char*, unsigned>> keys, std::function<bool()> then) {
        return [=] {
            std::string why;
            for (const auto& [keysym, modifiers] : keys)
                ASSERT_TRUE(Press_Key_In(view->window, keysym, modifiers, &why)) << why;
            ASSERT_TRUE(Run_Wx_Events_Until(then, 20)) << "the keys before the row did not get there";
        };
    };
    // The system's clipboard, as the program uses it.
    Clipboard_SetAccess(Clipboard_WxAccess());
    const size_t pages = frame->Sources()->GetPageCount();
    ScriptDialogAnswer dialog;
    Press_Key_Table([view] { return window_of(view); },
        {
            {"selects all", "a", kControl, nullptr, [=] { return Selected(view, 0, 0, 1, 5) && view->cursor.line == 1; }},
            {"copies", "c", kControl, nullptr, [] { return Clipboard_Text() == "one two\r\nthree"; }},
            {"cuts", "x", kControl,
             keys({{"Home", kControl}, {"End", kShift}}, [=] { return Selected(view, 0, 0, 0, 7); }),
             [=] { return text("\nthree\n")() && Clipboard_Text() == "one two"; }},
            {"pastes", "v", kControl, keys({{"Down", kNoModifier}, {"End", kNoModifier}}, [=] { return Caret_At(view, 1, 5); }),
             text("\nthreeone two\n")},
            {"undoes", "z", kControl, nullptr, text("\nthree\n")},
            {"redoes", "y", kControl, nullptr, text("\nthreeone two\n")},
            {"saves", "s", kControl, nullptr, [=] { return file_text(path) == "\nthreeone two\n"; }},
            {"a new page", "n", kControl, nullptr, [=] { return frame->Sources()->GetPageCount() == pages + 1; }},
            {"opens a file", "o", kControl, [=] { answer = other; },
             [=] { return frame->Sources()->GetPageCount() == pages + 2 && !asked_to_save; }},
            {"find and replace", "f", kControl, [&] { dialog.Arm(); },
             [&] { return dialog.Answered() == "Find and Replace"; }},
            {"closes the page", "w", kControl, nullptr, [=] { return frame->Sources()->GetPageCount() == pages + 1; }},
        });
}
