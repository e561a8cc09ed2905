// Saving under a name, as a user does it with the installed prolog: File >
// Save As asks with a save dialog, writes the buffer's text under the new
// name and the tab takes it; Cancel writes nothing. A new document asks
// for a name on its first save instead of writing into the folder the
// program was started in. The dialog is answered by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/aui/auibook.h>

#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/event_state.h"
#include "dvi/dvi_document.h"
#include "dvi/preview/preview_state.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/status_bar.h"
#include "shell/script_events.h"
#include "shell/tests/preview_fixture.h"

namespace {

constexpr int MENU_SAVE = 102, MENU_SAVE_AS = 103, MENU_CLOSE = 104;
constexpr int MENU_ZOOM_IN = 400, MENU_NEXT_PAGE = 406;
constexpr int KEY_S = 83, MOD_CONTROL = 1;

// What the save dialog answers (empty: Cancel), how often and in which
// mode it was asked, and the name it proposed.
std::string answer;
int asked = 0;
bool asked_to_save = false;
std::string proposed;
bool pick(const wxString&, const wxString&, bool save, wxString* path) {
    ++asked;
    asked_to_save = save;
    proposed = path->utf8_string();
    *path = wxString::FromUTF8(answer);
    return !answer.empty();
}

// Closing a changed document asks whether to save it.
int box_answer = wxID_NO;
int answer_box(const wxString&, const wxString&, long) { return box_answer; }

// The status bar's field of that id.
std::string status_shown(int id) {
    return App_MainFrame->StatusBar()->GetStatusText(StatusFieldOfId(id)).utf8_str().data();
}

Viewport* view_named(const std::string& name) {
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (name == b->name && b->views) return b->views;
    return nullptr;
}

// The titles of the "Sources" tabs, after the idle time that brings them
// up to date.
std::string tab_titles() {
    wxTheApp->ProcessIdle();
    wxAuiNotebook* book = App_MainFrame->Sources();
    std::string titles;
    for (size_t i = 0; i < book->GetPageCount(); ++i) titles += std::string(book->GetPageText(i).utf8_str()) + ";";
    return titles;
}

class SaveAs : public PreviewPane {
protected:
    void SetUp() override {
        file_before_ = Chooser_SetFile(pick);
        box_before_ = MessageBox_SetShow(answer_box);
        box_answer = wxID_NO;
        answer.clear();
        asked = 0;
        asked_to_save = false;
        folder_ = Home() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder_.c_str(), 0700);
    }
    void TearDown() override {
        // Each case leaves no document open for the next, its changes given
        // up.
        box_answer = wxID_NO;
        close_documents();
        Chooser_SetFile(file_before_);
        MessageBox_SetShow(box_before_);
    }
    // The source opened as its command line would open it, the main view.
    Viewport* open(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        EXPECT_EQ(ReceiveCommandLine(path.c_str()), 0);
        Viewport* view = view_named(path);
        Shell_Events.main_source_view = view;
        return view;
    }
    // File > New, the main view.
    static Viewport* new_document() {
        EXPECT_EQ(menu(MENU_NEW), 0);
        Viewport* view = nullptr;
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (std::string(b->name).find("Untitled-") != std::string::npos && b->views) view = b->views;
        Shell_Events.main_source_view = view;
        return view;
    }
    static void type(Viewport* view, const std::string& text) {
        for (const char c : text) ASSERT_EQ(ScrEvent(view, "UniChar", 1, static_cast<int>(c)), 0);
    }
    std::string folder_;
    FileChooser file_before_ = nullptr;
    MessageBoxShow box_before_ = nullptr;
};

TEST_F(SaveAs, WritesTheBufferUnderTheNewNameAndTheTabTakesIt) {
    Viewport* view = open("first.tex", "\\relax\n");
    ASSERT_NE(view, nullptr);
    type(view, "% edited ");
    answer = folder_ + "/second.tex";
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(asked_to_save) << "a save dialog, which asks before replacing a file";
    EXPECT_EQ(proposed, folder_ + "/first.tex") << "the dialog proposes the document's name";
    ASSERT_TRUE(buf_isview(view));
    EXPECT_EQ(std::string(view->buffer->name), answer);
    EXPECT_EQ(file_text(answer), "% edited \\relax\n");
    EXPECT_EQ(file_text(folder_ + "/first.tex"), "\\relax\n") << "the old file keeps its text";
    EXPECT_EQ(tab_titles(), "second.tex;");

    // Unchanged since, Save As still makes the file of the next name.
    answer = folder_ + "/third.tex";
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    EXPECT_EQ(file_text(answer), "% edited \\relax\n");
    EXPECT_EQ(tab_titles(), "third.tex;");

    // Save now writes to the new name without asking.
    type(view, "x");
    ASSERT_EQ(menu(MENU_SAVE), 0) << Recent_Messages();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(file_text(answer), "% edited x\\relax\n");
}

// The document the preview shows, saved under a new name: the engine
// typesets it under that name, so that the pages follow what is typed,
// and the preview stays on the page and at the zoom the user chose.
TEST_F(SaveAs, TheShownDocumentIsTypesetUnderItsNewName) {
    Viewport* view = open("shown.tex", "\\documentclass{article}\n\\begin{document}\nShown.\n\\newpage\nSecond."
                                       "\n\\newpage\nThird.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Preview.document, nullptr);
    ASSERT_EQ(Preview.document->path, folder_ + "/shown.tex");
    ASSERT_EQ(menu(MENU_NEXT_PAGE), 0);
    ASSERT_EQ(menu(MENU_ZOOM_IN), 0);
    ASSERT_EQ(Preview.slide.first_page, 1);
    const float zoom = Preview.slide.zoom;
    ASSERT_NE(zoom, 1.0f);
    answer = folder_ + "/renamed.tex";
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    ASSERT_NE(Preview.document, nullptr);
    EXPECT_EQ(Preview.document->path, answer) << "the engine still names the old file";
    EXPECT_EQ(Preview.slide.first_page, 1) << "the preview went back to the first page";
    EXPECT_FLOAT_EQ(Preview.slide.zoom, zoom) << "the preview went back to the first zoom";
}

TEST_F(SaveAs, CancelWritesNothing) {
    Viewport* view = open("kept.tex", "\\relax\n");
    ASSERT_NE(view, nullptr);
    type(view, "y");
    answer.clear();
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(std::string(view->buffer->name), folder_ + "/kept.tex");
    EXPECT_EQ(file_text(folder_ + "/kept.tex"), "\\relax\n");
    EXPECT_EQ(RunOutput({"ls", "-A", folder_}, folder_), "kept.tex\n");
}

// Started in a folder of its own, a new document's first save must not
// land there: the dialog asks for a name, by the menu and by Control+S.
TEST_F(SaveAs, ANewDocumentAsksForANameOnItsFirstSave) {
    const std::string start = Home() + "/started-here";
    mkdir(start.c_str(), 0700);
    char kept[4096];
    ASSERT_NE(getcwd(kept, sizeof kept), nullptr);
    ASSERT_EQ(chdir(start.c_str()), 0);

    Viewport* view = new_document();
    ASSERT_NE(view, nullptr) << "File > New made no buffer";
    type(view, "new text");

    // Cancel: nothing written, still without a name.
    answer.clear();
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_S, MOD_CONTROL), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(asked_to_save);
    ASSERT_EQ(menu(MENU_SAVE), 0) << Recent_Messages();
    EXPECT_EQ(asked, 2) << "a cancelled first save asks again next time";
    EXPECT_EQ(RunOutput({"ls", "-A", start}, start), "");

    answer = folder_ + "/named.tex";
    ASSERT_EQ(menu(MENU_SAVE), 0) << Recent_Messages();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(file_text(answer), "new text\n") << "a new file has the system's line ends";
    EXPECT_EQ(std::string(view->buffer->name), answer);
    EXPECT_EQ(tab_titles(), "named.tex;");
    EXPECT_EQ(RunOutput({"ls", "-A", start}, start), "");

    // From now on it is a file like any other.
    type(view, "!");
    ASSERT_EQ(menu(MENU_SAVE), 0) << Recent_Messages();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(file_text(answer), "new text!\n");
    ASSERT_EQ(chdir(kept), 0);
}

// A document begun in a file that does not exist yet, or in File > New,
// shows its page once the user saves it, as a file read on opening does;
// before, the preview stayed empty until F5.
TEST_F(SaveAs, ANewDocumentIsTypesetWhenFirstSaved) {
    const std::string text = "\\documentclass{article}\n\\begin{document}\nBegun here.\n\\end{document}";
    struct Case {
        const char* name;
        bool from_file_new;
        bool by_control_s;
    } cases[] = {{"named-at-start.tex", false, false},
                 {"from-file-new.tex", true, false},
                 {"saved-by-key.tex", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ + "/" + c.name;
        Viewport* view = nullptr;
        if (c.from_file_new) {
            view = new_document();
            answer = path;
        } else {
            ASSERT_EQ(ReceiveCommandLine(path.c_str()), 0);
            view = view_named(path);
            Shell_Events.main_source_view = view;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(!Preview.document || Preview.document->path != path) << "nothing to show before the first save";
        type(view, text);
        if (c.by_control_s)
            ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_S, MOD_CONTROL), 0);
        else
            ASSERT_EQ(menu(MENU_SAVE), 0) << Recent_Messages();
        ASSERT_NE(Preview.document, nullptr) << Recent_Messages();
        EXPECT_EQ(Preview.document->path, path);
        EXPECT_EQ(Preview.document->page_count, 1);
        close_documents();
    }
}

// Closing a changed new document and answering Yes to saving it asks for
// a name; Cancel there keeps the document open and writes nothing.
TEST_F(SaveAs, ClosingAChangedNewDocumentAsksForItsName) {
    Viewport* view = new_document();
    ASSERT_NE(view, nullptr);
    TextBuffer* buffer = view->buffer;
    type(view, "kept");
    box_answer = wxID_YES;
    answer.clear();
    ASSERT_EQ(menu(MENU_CLOSE), 0);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(buf_isview(view)) << "Cancel keeps the document open";

    answer = folder_ + "/closed.tex";
    ASSERT_EQ(menu(MENU_CLOSE), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(file_text(answer), "kept\n");
    for (TextBuffer* b = buf_first; b; b = b->next) EXPECT_NE(b, buffer) << "the document was closed";
}

// A name given without an extension gets the one of the dialog's first
// kind of file, as the dialog's default; a name with one keeps it. A file
// of the completed name is replaced only when the user says so.
TEST_F(SaveAs, ANameWithoutExtensionGetsTex) {
    Viewport* view = open("draft.tex", "\\relax\n");
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* given;
        const char* written;
    } cases[] = {{"plain", "plain.tex"}, {"style.sty", "style.sty"}, {"notes.v2", "notes.v2"}};
    for (const Case& c : cases) {
        answer = folder_ + "/" + c.given;
        ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
        EXPECT_EQ(std::string(view->buffer->name), folder_ + "/" + c.written) << c.given;
        EXPECT_EQ(file_text(folder_ + "/" + c.written), "\\relax\n") << c.given;
    }
    EXPECT_EQ(RunOutput({"ls", "-A", folder_}, folder_), "draft.tex\nnotes.v2\nplain.tex\nstyle.sty\n");

    std::ofstream(folder_ + "/taken.tex") << "kept\n";
    box_answer = wxID_NO;
    answer = folder_ + "/taken";
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    EXPECT_EQ(file_text(folder_ + "/taken.tex"), "kept\n");
    EXPECT_EQ(std::string(view->buffer->name), folder_ + "/notes.v2");
    box_answer = wxID_YES;
    ASSERT_EQ(menu(MENU_SAVE_AS), 0) << Recent_Messages();
    EXPECT_EQ(file_text(folder_ + "/taken.tex"), "\\relax\n");
}

// A file opened again (File > Open) keeps its one page and its buffer with
// the changes typed in it, which a save then writes.
class OpenAgain : public SaveAs {};
TEST_F(OpenAgain, KeepsItsPageAndItsChanges) {
    Viewport* view = open("again.tex", "\\documentclass{article}\\begin{document}Words.\\end{document}\n");
    ASSERT_NE(view, nullptr);
    type(view, "x");
    const std::string path = folder_ + "/again.tex";
    const std::string tabs = tab_titles();
    answer = path;
    ASSERT_EQ(menu(101), 0);
    EXPECT_EQ(tab_titles(), tabs);
    int views = 0;
    for (Viewport* v = view->buffer->views; v; v = v->next) ++views;
    EXPECT_EQ(views, 1);
    Shell_Events.main_source_view = view_named(path);
    ASSERT_EQ(menu(MENU_SAVE), 0);
    EXPECT_EQ(file_text(path), "x\\documentclass{article}\\begin{document}Words.\\end{document}\n");
}

// The status bar shows the file opened, not the one worked in before it.
TEST_F(OpenAgain, TheStatusBarShowsTheFileOpened) {
    Viewport* view = open("before.tex", "\\documentclass{article}\\begin{document}Words.\\end{document}\n");
    ASSERT_NE(view, nullptr);
    type(view, "xy");
    ASSERT_EQ(status_shown(303), "Modified");
    ASSERT_EQ(status_shown(301), "1:3");
    const std::string other = folder_ + "/other.tex";
    std::ofstream(other) << "\\documentclass{article}\\begin{document}More.\\end{document}\n";
    answer = other;
    ASSERT_EQ(menu(101), 0);
    EXPECT_EQ(status_shown(301), "1:1");
    EXPECT_EQ(status_shown(303), "Edit");
}

}  // namespace
