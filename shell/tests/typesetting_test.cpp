// The word processor typesets the source it edits: its installed prolog's
// typeset key starts the engine on the current buffer, unsaved edits
// included, and the engine's pages and errors reach the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/tex_family.h"
#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "platform/event_pump.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "shell/typing_pages.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

constexpr int KEY_F5 = 172;       // the script's code of F5
constexpr int KEY_T = 84;
constexpr int KEY_RIGHT = 144;
constexpr int MODIFIER_CONTROL = 1;

std::string test_folder() { return std::getenv("PELLIX_TEST_ROOT"); }

class TypesetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "//;" + PELLIX_TEXMF_DIR + "/VM//\n");
        AppTimer_RegisterParameters();
        if (App_StartPS("") != 1) {
            const char* texts[LKD_MESSAGE_CAPACITY];
            const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
            for (int i = n - 1; i >= 0; --i) std::fprintf(stderr, "%s\n", texts[i]);
            std::fprintf(stderr, "shell_typeset_tests: the installed prolog did not run\n");
            std::exit(1);
        }
        // The program finds the engine by its bare name through its run
        // path; a sanitizer's dlopen does not, so the test names the file.
        ASSERT_EQ(PS_runstring((std::string("/.texengine (") + ORVANE_LIBRARY + ") def").c_str()), 0);
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new TypesetEnvironment);

std::string page_bytes(int page) {
    DVIBUF* dvi = TeXLink::State().dvibuf;
    if (!dvi || page >= dvi->page_count) return "";
    const uint8_t* start = nullptr;
    const int n = TeXLink::DVIBUF_Get(dvi, dvi->page_offsets[page], &start);
    return n > 0 ? std::string(reinterpret_cast<const char*>(start), n) : "";
}

bool posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < n; ++i)
        if (std::strstr(texts[i], text.c_str())) return true;
    return false;
}

class Typesetting : public ::testing::Test {
protected:
    // The file opened as its command line would open it, its view made the
    // one events run on.
    Viewport* open_source(const std::string& name, const std::string& text) {
        const std::string path = test_folder() + "/" + name;
        std::ofstream(path) << text;
        EXPECT_EQ(ReceiveCommandLine(path.c_str()), 0);
        TextBuffer* buffer = nullptr;
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (path == b->name) buffer = b;
        if (!buffer || !buffer->views) {
            ADD_FAILURE() << "the prolog did not open " << path;
            return nullptr;
        }
        Shell_Events.main_source_view = buffer->views;
        return buffer->views;
    }
    static void insert_before_last_line(Viewport* view, const char* text) {
        TextBuffer* buffer = view->buffer;
        int line = 0;
        short column = 0;
        buf_inserttext(buffer, buffer->lines - 1, 0, text, static_cast<int>(std::strlen(text)), &line, &column);
    }
};

TEST_F(Typesetting, TheTypesetKeysTypesetTheSourceWithItsEdits) {
    Viewport* view = open_source("words.tex",
                                 "\\documentclass{article}\n\\begin{document}\nzzzz.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    EXPECT_TRUE(posted("INFO: Typeset " + test_folder() + "/words.tex"));
    ASSERT_NE(TeXLink::Engine_Document(), nullptr);
    EXPECT_EQ(TeXLink::Engine_Document()->page_count, 1);
    EXPECT_NE(page_bytes(0).find("zzzz"), std::string::npos);

    // An edit that is not saved, then Ctrl+T: the page shows it.
    insert_before_last_line(view, "\\newpage qqqq.\n");
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_T, MODIFIER_CONTROL), 0);
    ASSERT_NE(TeXLink::Engine_Document(), nullptr);
    EXPECT_EQ(TeXLink::State().dvibuf->page_count, 2);
    EXPECT_NE(page_bytes(1).find("qqqq"), std::string::npos);
}

TEST_F(Typesetting, AReloadedSourceDropsThePagesFromItsChange) {
    const std::string first = "\\documentclass{article}\n\\begin{document}\nzzzz\\newpage\n";
    Viewport* view = open_source("reload.tex", first + "qqqq\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    ASSERT_NE(TeXLink::Engine_Document(), nullptr);
    ASSERT_EQ(TeXLink::Engine_Document()->page_count, 2);

    // Another program changes the second page's line.
    std::ofstream(test_folder() + "/reload.tex") << first << "qqqq and more\n\\end{document}\n";
    EXPECT_EQ(buf_reloadchanged(), 1);
    EXPECT_EQ(TeXLink::Engine_Document()->page_count, 1);
}

// Typing a word into the last page of a long document: each key the text
// view sends ends in the update that tells the engine, and the page the
// preview then asks for is typeset again from the snapshot of a page just
// before it, not from the first page.
TEST_F(Typesetting, TypingLateInALongDocumentResumesNearTheTypedPage) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int section = 1; section <= 40; ++section) {
        text += "\\section{Section " + std::to_string(section) + "}\n";
        for (int paragraph = 0; paragraph < 5; ++paragraph)
            text += "Words set in paragraphs fill the pages one after another as the engine ships them out, "
                    "and every page it ships is kept behind a snapshot of its own.\n\n";
    }
    text += "The last words.\n\\end{document}\n";
    Viewport* view = open_source("long.tex", text);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    DVI_Document* document = TeXLink::Engine_Document();
    ASSERT_NE(document, nullptr);
    const int pages = document->page_count;
    ASSERT_GE(pages, 12);
    // The first page alone, bop to eop.
    auto page_one = [] {
        const DVIBUF* dvi = TeXLink::State().dvibuf;
        return page_bytes(0).substr(0, dvi->page_offsets[1] - dvi->page_offsets[0]);
    };
    const std::string first_page = page_one();

    // The caret at the start of "The last words.", two lines above the end.
    view->cursor = TextPos{view->buffer->lines - 3, 0};
    for (char c : std::string("QQQQ "))
        EXPECT_EQ(ScrEvent(view, "UniChar", 1, c), 0);
    TeXLink::Continue_To_Page(document, pages);
    ASSERT_EQ(document->page_count, pages);
    EXPECT_NE(page_bytes(pages - 1).find("QQQQ"), std::string::npos);
    EXPECT_TRUE(page_one() == first_page) << "the first page changed";
    // The first run keeps a snapshot every eight pages, and TeX may have
    // read the line while it finished the page before: at most nine pages
    // are typeset again.
    const int resumed_after = std::atoi(TeXLink::State().entry.GetTeXString(3));
    EXPECT_GE(resumed_after, pages - 9) << "the engine typeset again from page " << resumed_after + 1;
}

// The program's idle tasks, run by the test where the toolkit's loop would
// run them: inside the engine call's wait, and after it.
std::vector<void (*)()> idle_tasks;
void run_idle_tasks() {
    while (!idle_tasks.empty()) {
        std::vector<void (*)()> tasks;
        tasks.swap(idle_tasks);
        for (auto task : tasks) task();
    }
}
// The page a paint asks for during the next engine call.
int page_painted_during_call = -1;
bool keys_waiting = false;

// Six pages typeset, then an edit on the first drops the pages from it on:
// the last page is one a paint can ask for. The program's idle tasks and
// its keys typed ahead are the test's.
class PageAskedFor : public Typesetting {
protected:
    void SetUp() override {
        std::string text = "\\documentclass{article}\n\\begin{document}\n";
        for (int page = 1; page <= 6; ++page) text += "Words of page " + std::to_string(page) + ".\\newpage\n";
        text += "\\end{document}\n";
        view = open_source("asked.tex", text);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
        document = TeXLink::Engine_Document();
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->page_count, 6);
        view->cursor = TextPos{2, 0};
        EXPECT_EQ(ScrEvent(view, "UniChar", 1, 'z'), 0);
        ASSERT_LT(document->page_count, 5);

        ShellWindowHooks windows{};
        windows.when_idle = [](void (*task)()) { idle_tasks.push_back(task); };
        windows.typing_ahead = [] { return keys_waiting; };
        Shell_SetWindowHooks(windows);
    }
    void TearDown() override {
        pellix::platform::set_event_pump(nullptr);
        keys_waiting = false;
        run_idle_tasks();
        Shell_SetWindowHooks(ShellWindowHooks{});
    }
    Viewport* view = nullptr;
    DVI_Document* document = nullptr;
};

// A scroll onto a page not typeset yet while a run works: the paint asks
// for the page, and the idle task that would typeset it runs inside the
// run's wait, where the engine is busy. The request is kept and served
// once the run ends, not lost until the page is painted again.
TEST_F(PageAskedFor, WhileTheEngineWorksItIsTypesetOnceTheEngineIsFree) {
    page_painted_during_call = 5;
    pellix::platform::set_event_pump([] {
        if (page_painted_during_call < 0 || !TeXLink::Engine_Call_Running()) return;
        Typing_Continue(TeXLink::Engine_Document(), page_painted_during_call);
        page_painted_during_call = -1;
        run_idle_tasks();
    });
    TeXLink::Continue_To_Page(document, document->page_count);
    pellix::platform::set_event_pump(nullptr);
    EXPECT_EQ(page_painted_during_call, -1) << "no paint asked during the call";
    run_idle_tasks();
    EXPECT_EQ(document->page_count, 6);
}

// The idle task comes while keys still wait: the request is kept for the
// update of the last key, here an arrow that only moves the caret.
TEST_F(PageAskedFor, WhileKeysWaitItIsTypesetAfterTheLastKey) {
    const int pages = document->page_count;
    keys_waiting = true;
    Typing_Continue(document, 5);
    run_idle_tasks();
    EXPECT_EQ(document->page_count, pages) << "typeset while keys wait";
    keys_waiting = false;
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_RIGHT, 0), 0);
    run_idle_tasks();
    EXPECT_EQ(document->page_count, 6);
}

std::vector<std::string> tex_field;

TEST_F(Typesetting, TheStatusBarShowsEachRunAndGetsItsTextBack) {
    tex_field.clear();
    ShellWindowHooks windows{};
    windows.status_text = [](int field, const char* text) {
        if (field == 306) tex_field.push_back(text);
    };
    Shell_SetWindowHooks(windows);
    Viewport* view = open_source("status.tex", "\\documentclass{article}\n\\begin{document}\nzzzz\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    tex_field.clear();  // opening the source typesets it already
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    // The field was empty before the run, and is again once it ended.
    EXPECT_EQ(tex_field, (std::vector<std::string>{"TeXing", ""}));

    // A restart asked by the script runs the engine again once the event ended.
    tex_field.clear();
    EXPECT_EQ(ScrEvent(view, "tex.restart", 0), 0);
    Shell_SetWindowHooks(ShellWindowHooks{});
    EXPECT_EQ(tex_field, (std::vector<std::string>{"TeXing", ""}));
}

// Typeset again and again, a clean document rewrites its .aux and .log
// each time: the messages' error count stays where it was.
TEST_F(Typesetting, ACleanRunPostsNoError) {
    Viewport* view = open_source("clean.tex",
                                 "\\documentclass{article}\n\\begin{document}\n\\section{One}\\label{one}\n"
                                 "See section~\\ref{one} on page~\\pageref{one}.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    const int errors = LKDMsgInfo()->errors;
    for (int run = 0; run < 3; ++run) EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    EXPECT_TRUE(posted("INFO: Typeset " + test_folder() + "/clean.tex"));
    EXPECT_EQ(LKDMsgInfo()->errors, errors) << "an error was posted";
}

TEST_F(Typesetting, ATeXErrorReachesTheMessages) {
    Viewport* view = open_source("broken.tex",
                                 "\\documentclass{article}\n\\begin{document}\nText \\nosuchmacro.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
    EXPECT_TRUE(posted("TeXError line=3"));
    EXPECT_TRUE(posted("WARNING: TeX reported errors"));
}

}  // namespace
