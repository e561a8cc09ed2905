// Scrivla's main road as a new user takes it: a TeX source opened shows
// its typeset first page; while keys are typed the preview always shows
// whole pages; Backspace and Delete on the page, in any rhythm, change the
// source as the same keys in the source view do; the preview follows the
// place typed on unless the user moved it by hand; keys typed while F5's
// run works are kept. Nothing here waits for time: each step waits for the
// state it needs (the buffer's text, the pages typeset, the preview's
// paint).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>

#include "dvi/dvi_document.h"
#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/engine_read_ahead.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "platform/event_pump.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/gui/message_box.h"
#include "shell/script_events.h"
#include "shell/tests/page_input.h"
#include "shell/tests/preview_fixture.h"
#include "shell/tests/keys_during_run.h"
#include "shell/user_input_waiting.h"
#include "tests/program_kit/x_input.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

using pellix::testing::Run_Wx_Events_Until;

constexpr int KEY_F4 = 171;
constexpr int MENU_TYPESET = 300;  // TeX > Typeset, F5

std::string write_source(const std::string& name, const std::string& text) {
    const std::string folder = Home() + "/" + name;
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + name + ".tex";
    std::ofstream(path) << text;
    return path;
}

Viewport* view_of(const std::string& path) {
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (path == b->name && b->views) return b->views;
    return nullptr;
}

// Opened as the command line opens it, with no key pressed.
Viewport* open_source(const std::string& name, const std::string& text) {
    const std::string path = write_source(name, text);
    EXPECT_EQ(ReceiveCommandLine(path.c_str()), 0);
    Viewport* view = view_of(path);
    if (view) Shell_Events.main_source_view = view;
    return view;
}

// Pixels dark enough to be type: a page that shows text has thousands.
int dark_pixels(const PixelImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.data + static_cast<size_t>(y) * image.stride);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            if ((p >> 16 & 0xFF) < 96 && (p >> 8 & 0xFF) < 96 && (p & 0xFF) < 96) ++dark;
        }
    }
    return dark;
}
constexpr int TEXT_PIXELS = 500;

// The source caret of a view as 1-based logical line and column.
void logical_caret(Viewport* view, int* line, int* column) {
    buf_computelinecol(view->buffer, 0, view->cursor.line, view->cursor.column, line, column);
    ++*line;
    ++*column;
}

// The page the preview's caret is on, -1 without one.
int caret_page() {
    const StopPoint* caret = Preview_Stop(Preview.caret_stop_index);
    if (!caret) return -1;
    for (int i = 0; i < Preview_Placement_Count(); ++i) {
        const PagePlacement& p = Preview_Placements()[i];
        if (caret->x >= p.x0 && caret->x <= p.x1 && caret->y >= p.y0 && caret->y <= p.y1) return p.page;
    }
    return -1;
}

bool caret_in_window() {
    const StopPoint* caret = Preview_Stop(Preview.caret_stop_index);
    return caret && caret->y > 0 && caret->y < Preview.slide.window_height;
}

// Runs the program's events until the preview's caret stands on the
// source caret's line, in view, with the pages typeset: false when it
// never does.
bool preview_caret_follows(Viewport* view) {
    int line = 0, column = 0;
    logical_caret(view, &line, &column);
    return Run_Wx_Events_Until([&] {
        const StopPoint* caret = Preview_Stop(Preview.caret_stop_index);
        return !Preview.pages_stale && caret && caret->line == line && caret_in_window();
    });
}

// Closing a changed source asks whether to save it: no.
int answer_no(const wxString&, const wxString&, long) { return wxID_NO; }

class TypingRoad : public PreviewPane {
protected:
    void SetUp() override { box_before_ = MessageBox_SetShow(answer_no); }
    void TearDown() override {
        close_documents();
        MessageBox_SetShow(box_before_);
    }
    MessageBoxShow box_before_ = nullptr;
};

TEST_F(TypingRoad, AnOpenedSourceShowsItsFirstPageTypesetWithNoKeyPressed) {
    Viewport* view = open_source("opened", "\\documentclass{article}\n\\begin{document}\n"
                                           "The opened document shows at once.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Preview.document, nullptr);
    EXPECT_EQ(Preview.document->path, std::string(view->buffer->name));
    EXPECT_EQ(Preview.document->page_count, 1);
    EXPECT_EQ(Preview.slide.first_page, 0);
    EXPECT_GT(dark_pixels(Current_Preview()->ComposedImage()), TEXT_PIXELS) << "the typeset page shows";

    // A new document has nothing to typeset: the preview stays as it was.
    DVI_Document* shown = Preview.document;
    ASSERT_EQ(menu(100), 0);
    EXPECT_EQ(Preview.document, shown);
}

// While it lives, every wait for the engine looks at the pane as the
// program's events would paint it: the most dark pixels it had, and the
// most pages the document shown counted.
class PaneWhileEngineWorks {
public:
    PaneWhileEngineWorks() {
        most_ = most_pages_ = -1;
        pellix::platform::set_event_pump(look);
    }
    ~PaneWhileEngineWorks() { pellix::platform::set_event_pump(nullptr); }
    PaneWhileEngineWorks(const PaneWhileEngineWorks&) = delete;
    PaneWhileEngineWorks& operator=(const PaneWhileEngineWorks&) = delete;
    // -1 when the engine never waited.
    int most_dark() const { return most_; }
    int most_pages() const { return most_pages_; }

private:
    static void look() {
        most_ = std::max(most_, dark_pixels(Current_Preview()->ComposedImage()));
        if (Preview.document) most_pages_ = std::max(most_pages_, Preview.document->page_count);
    }
    static inline int most_ = -1;
    static inline int most_pages_ = -1;
};

// Another document opened shows none of the pages of the document shown
// before, also when it makes no pages of its own: the pane is empty until
// its pages come.
TEST_F(TypingRoad, AnotherDocumentOpenedShowsNoneOfThePreviousPages) {
    ASSERT_NE(open_source("inkedfirst", "\\documentclass{article}\n\\pagestyle{empty}\n\\begin{document}\n"
                                        "\\noindent\\rule{8cm}{4cm}\n\\end{document}\n"),
              nullptr);
    ASSERT_TRUE(Run_Wx_Events_Until([] { return Preview.document && Preview.document->page_count > 0; }));
    ASSERT_GT(dark_pixels(Current_Preview()->ComposedImage()), 10 * TEXT_PIXELS) << "the rule shows";

    // An empty body, and a body without its \end{document}.
    for (const char* pageless : {"\\documentclass{article}\n\\begin{document}\n\\end{document}\n",
                                 "\\documentclass{article}\n\\begin{document}\nNo end.\n"}) {
        SCOPED_TRACE(pageless);
        const std::string name = "pageless" + std::to_string(std::string(pageless).size());
        Viewport* view = nullptr;
        {
            const PaneWhileEngineWorks pane;
            view = open_source(name, pageless);
            EXPECT_EQ(pane.most_dark(), 0) << "the previous document's page shows while the new one is typeset";
            EXPECT_EQ(pane.most_pages(), 0) << "the new document counted the previous one's pages";
        }
        ASSERT_NE(view, nullptr);
        ASSERT_NE(Preview.document, nullptr);
        EXPECT_EQ(Preview.document->path, std::string(view->buffer->name));
        EXPECT_EQ(Preview.document->page_count, 0);
        EXPECT_EQ(dark_pixels(Current_Preview()->ComposedImage()), 0) << "the previous document's page shows";
    }
}

// Every paint of the preview while a sentence is typed into the source
// shows the typeset page: the one before the keys until the engine has the
// new one, never an empty place.
TEST_F(TypingRoad, EveryPaintWhileTypingShowsWholePages) {
    Viewport* view = open_source("painted2e", TexLiveSource("sample2e.tex"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->window, nullptr);
    const int line = line_with(view->buffer, "Generating an");
    ASSERT_GE(line, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{line, 0};
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F4, 0), 0);  // the page of the line in view
    TeXView* preview = Current_Preview();
    ASSERT_GT(dark_pixels(preview->ComposedImage()), TEXT_PIXELS) << "before the keys, the page shows";

    std::vector<int> painted;
    const auto record = [&](wxPaintEvent& event) {
        painted.push_back(dark_pixels(preview->ComposedImage()));
        event.Skip();
    };
    preview->Bind(wxEVT_PAINT, record);
    const std::string sentence = "Typed while the preview is watched. ";
    const int passes = engine_passes();
    for (size_t i = 0; i < sentence.size(); ++i) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = sentence[i];
        event.m_uniChar = sentence[i];
        event.SetEventObject(view->window);
        view->window->GetEventHandler()->ProcessEvent(event);
        // The key may have had its page typeset already, while it was
        // handled: the preview paints once the program runs its events.
        const size_t paints = painted.size();
        preview->Refresh(false);
        EXPECT_TRUE(Run_Wx_Events_Until([&] { return painted.size() > paints; })) << "no paint after key " << i;
        // Now and then the engine catches up, its paints recorded too.
        if (i % 6 == 5) {
            EXPECT_TRUE(Run_Wx_Events_Until([] { return !Preview.pages_stale; }));
        }
    }
    EXPECT_TRUE(Run_Wx_Events_Until([] { return !Preview.pages_stale; }));
    preview->Unbind(wxEVT_PAINT, record);
    EXPECT_GT(engine_passes(), passes) << "the page was typeset again while keys came";
    ASSERT_GE(painted.size(), sentence.size());
    for (size_t i = 0; i < painted.size(); ++i)
        EXPECT_GT(painted[i], TEXT_PIXELS) << "paint " << i << " of " << painted.size() << " shows no page";
    int found_first = 0, found_end = 0;
    EXPECT_TRUE(reveal("preview", &found_first, &found_end)) << "the typed words are on the page";
}

// While it lives, each step of the idle time's engine work (making the
// caret's place ready, typesetting ahead) notes whether the preview still
// waited for the toolkit's paint of pages it had composed.
class IdleStepsWatched {
public:
    IdleStepsWatched() {
        TeXLink::EntryPoints& entry = TeXLink::State().entry;
        prepare_ = std::exchange(entry.PrepareTeXPlace, prepare);
        ahead_ = std::exchange(entry.TypesetAheadTeX, ahead);
        steps_ = steps_before_paint_ = 0;
    }
    ~IdleStepsWatched() {
        TeXLink::State().entry.PrepareTeXPlace = prepare_;
        TeXLink::State().entry.TypesetAheadTeX = ahead_;
    }
    IdleStepsWatched(const IdleStepsWatched&) = delete;
    IdleStepsWatched& operator=(const IdleStepsWatched&) = delete;
    int steps() const { return steps_; }
    int steps_before_paint() const { return steps_before_paint_; }

private:
    static void note() {
        ++steps_;
        if (Current_Preview()->PaintDue()) ++steps_before_paint_;
    }
    static int prepare(const char* name, int line, int time_ms) {
        note();
        return prepare_(name, line, time_ms);
    }
    static int ahead(const char* name, int line, int time_ms) {
        note();
        return ahead_(name, line, time_ms);
    }
    static inline int (*prepare_)(const char*, int, int) = nullptr;
    static inline int (*ahead_)(const char*, int, int) = nullptr;
    static inline int steps_ = 0;
    static inline int steps_before_paint_ = 0;
};

// A step of the idle time's engine work holds the program's thread for as
// long as it takes (a runner taking a snapshot's state back: a tenth of a
// second in a long document). Idle time that comes before the toolkit's
// next frame puts the pages a key composed on the screen first, instead
// of leaving them for the frame after that step.
TEST_F(TypingRoad, TheIdleTimesEngineWorkWaitsUntilTheKeysPagesArePainted) {
    Viewport* view = open_source("idlepaint2e", TexLiveSource("sample2e.tex"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->window, nullptr);
    const int line = line_with(view->buffer, "Generating an");
    ASSERT_GE(line, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{line, 0};
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F4, 0), 0);
    TeXView* preview = Current_Preview();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return !Preview.pages_stale && !preview->PaintDue(); }));

    const IdleStepsWatched watched;
    for (const char typed : std::string("ab")) {
        SCOPED_TRACE(typed);
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = typed;
        event.m_uniChar = typed;
        event.SetEventObject(view->window);
        view->window->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(preview->PaintDue()) << "the key's page was typeset and composed while it was handled";
        // Idle time before the frame that would paint them.
        const int steps = watched.steps();
        wxTheApp->ProcessIdle();
        EXPECT_GT(watched.steps(), steps) << "the idle time gave the engine no step after the key";
        EXPECT_TRUE(Run_Wx_Events_Until([&] { return !preview->PaintDue(); }));
    }
    EXPECT_EQ(watched.steps_before_paint(), 0) << "of " << watched.steps() << " idle steps";
}

// A source opened from the command line, Show in Preview from its view,
// then keys typed on the page: they go into the source at the place shown,
// with no click on the page first.
TEST_F(TypingRoad, KeysTypedOnThePageAfterShowInPreviewReachTheSource) {
    Viewport* view = open_source("shown2e", TexLiveSource("sample2e.tex"));
    ASSERT_NE(view, nullptr);
    Shell_Events.main_source_view = nullptr;  // as the command line leaves it
    const int line = line_with(view->buffer, "Generating an");
    ASSERT_GE(line, 0);
    const std::string before = buffer_line(view->buffer, line);
    view->cursor = view->regionstart = view->regionend = TextPos{line, 0};
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F4, 0), 0);
    ASSERT_GE(Preview.caret_stop_index, 0) << "Show in Preview put no caret on the page";
    key(wxEVT_CHAR, 'Q', 'Q');
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return buffer_line(view->buffer, line) == "Q" + before; }))
        << buffer_line(view->buffer, line);
}

// ---- Backspace and Delete on the page, in any rhythm ---------------------

enum class Rhythm {
    Together,     // the second key before the program handles anything
    EngineBusy,   // the second key while the program waits inside an event
    Settled,      // the second key after the page typed on is back
};

struct DeleteCase {
    const char* name;
    std::vector<int> keys;
    Rhythm rhythm;
};

class PageDeletes : public TypingRoad, public ::testing::WithParamInterface<DeleteCase> {};

// After "Generating" in "special cases.  Generating an": the source view's
// Backspace takes the character before its caret, Delete the one after.
TEST_P(PageDeletes, GiveWhatTheSameKeysGiveInTheSource) {
    const DeleteCase& c = GetParam();
    Viewport* view = open_source(std::string("deletes_") + c.name, TexLiveSource("sample2e.tex"));
    ASSERT_NE(view, nullptr);
    const int line = line_with(view->buffer, "Generating an");
    ASSERT_GE(line, 0);
    std::string expected = buffer_line(view->buffer, line);
    size_t caret = expected.find("Generating") + 10;
    for (int k : c.keys) {
        if (k == WXK_BACK) expected.erase(--caret, 1);
        else expected.erase(caret, 1);
    }

    ASSERT_TRUE(click_after("Generating"));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        if (i > 0 && c.rhythm == Rhythm::Settled) {
            ASSERT_TRUE(Run_Wx_Events_Until([] { return !Preview.pages_stale; }));
        }
        const bool busy = i > 0 && c.rhythm == Rhythm::EngineBusy;
        if (busy) ++Shell_Events.busy;
        key(wxEVT_KEY_DOWN, c.keys[i]);
        if (busy) --Shell_Events.busy;
    }
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return buffer_line(view->buffer, line) == expected && !Preview.pages_stale; }))
        << "source: " << buffer_line(view->buffer, line) << "\nwanted: " << expected;
}

const std::vector<int> kBackBack{WXK_BACK, WXK_BACK}, kDelDel{WXK_DELETE, WXK_DELETE},
    kBackDel{WXK_BACK, WXK_DELETE}, kDelBack{WXK_DELETE, WXK_BACK}, kBack3{WXK_BACK, WXK_BACK, WXK_BACK};

INSTANTIATE_TEST_SUITE_P(
    Rhythms, PageDeletes,
    ::testing::Values(DeleteCase{"back_back_together", kBackBack, Rhythm::Together},
                      DeleteCase{"back_back_busy", kBackBack, Rhythm::EngineBusy},
                      DeleteCase{"back_back_settled", kBackBack, Rhythm::Settled},
                      DeleteCase{"del_del_together", kDelDel, Rhythm::Together},
                      DeleteCase{"del_del_busy", kDelDel, Rhythm::EngineBusy},
                      DeleteCase{"del_del_settled", kDelDel, Rhythm::Settled},
                      DeleteCase{"back_del_together", kBackDel, Rhythm::Together},
                      DeleteCase{"del_back_busy", kDelBack, Rhythm::EngineBusy},
                      DeleteCase{"back3_together", kBack3, Rhythm::Together}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// ---- The preview follows the place typed on ----------------------------

// Fifty pages of sections and paragraphs, each paragraph a line.
std::string long_document() {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int s = 1; s <= 50; ++s) {
        text += "\\section{Part " + std::to_string(s) + "}\n";
        for (int p = 1; p <= 4; ++p) {
            text += "Paragraph " + std::to_string(p) + " of part " + std::to_string(s) + ".";
            for (int w = 0; w < 14; ++w) text += " Some words fill the lines of this paragraph.";
            text += "\n\n";
        }
    }
    return text + "\\end{document}\n";
}

// Text pasted at the caret: the source caret ends after it, its typeset
// place a page or more further on.
std::string pasted() {
    std::string text;
    for (int p = 0; p < 6; ++p) {
        for (int w = 0; w < 14; ++w) text += "Pasted words push the text onwards. ";
        text += "\\n\\n";
    }
    return "(" + text + ") .type";
}

// The caret on the first paragraph of part 3, its page shown.
int show_part_three(Viewport* view) {
    const int line = line_with(view->buffer, "Paragraph 1 of part 3.");
    if (line < 0) return -1;
    view->cursor = view->regionstart = view->regionend = TextPos{line, 0};
    if (ScrEvent(view, "KeyDown", 2, KEY_F4, 0) != 0) return -1;
    PreviewPane::paint();
    return caret_page();
}

TEST_F(TypingRoad, ThePreviewFollowsTypingOntoTheNextPage) {
    Viewport* view = open_source("follow50", long_document());
    ASSERT_NE(view, nullptr);
    ASSERT_GE(Preview.document->page_count, 1);
    const int page = show_part_three(view);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(caret_in_window());

    ASSERT_EQ(ScrEvent(view, pasted().c_str(), 0), 0);
    ASSERT_TRUE(preview_caret_follows(view))
        << "the caret's place is not in view; caret on page " << caret_page() << ", first page "
        << Preview.slide.first_page;
    EXPECT_GT(caret_page(), page) << "the pasted text pushed the caret's place onto a later page";
}

TEST_F(TypingRoad, APageScrolledToByHandStaysWhereItIs) {
    Viewport* view = open_source("byhand50", long_document());
    ASSERT_NE(view, nullptr);
    const int page = show_part_three(view);
    ASSERT_GE(page, 1);

    ASSERT_EQ(ScrEvent(view, pasted().c_str(), 0), 0);
    ASSERT_EQ(menu(408), 0);  // View > First Page
    const int first_page = Preview.slide.first_page, scroll_y = Preview.slide.scroll_y;
    ASSERT_LT(first_page, page);
    // The page typed on is typeset again once the program is idle.
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Preview.document->page_count > page && !Preview.pages_stale; }));
    PreviewPane::paint();
    EXPECT_EQ(Preview.slide.first_page, first_page);
    EXPECT_EQ(Preview.slide.scroll_y, scroll_y);

    // The next key is followed again.
    ASSERT_EQ(ScrEvent(view, "(x) .type", 0), 0);
    EXPECT_TRUE(preview_caret_follows(view));
}

// The source scrolled far back without Show in Preview, the preview still
// on a late page: the first key there typesets the page typed on, not
// every page up to the one shown, and the preview follows it.
TEST_F(TypingRoad, AKeyFarBeforeThePageShownTypesetsOnlyUpToItsPlace) {
    Viewport* view = open_source("farback50", long_document());
    ASSERT_NE(view, nullptr);
    const int late = line_with(view->buffer, "Paragraph 1 of part 45.");
    ASSERT_GE(late, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{late, 0};
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F4, 0), 0);
    PreviewPane::paint();
    const int shown = Preview.slide.first_page;
    ASSERT_GE(shown, 20);

    const int early = line_with(view->buffer, "Paragraph 1 of part 3.");
    view->cursor = view->regionstart = view->regionend = TextPos{early, 0};
    ASSERT_EQ(ScrEvent(view, "(x) .type", 0), 0);
    EXPECT_LT(Preview.document->page_count, shown / 2) << "the pages up to the one shown were typeset first";
    // The caret scrolled into view is placed by the next paint.
    PreviewPane::paint();
    EXPECT_TRUE(preview_caret_follows(view))
        << "caret on page " << caret_page() << ", first page " << Preview.slide.first_page;
}

// The long document ending in a paragraph of several source lines.
std::string document_with_closing_lines() {
    std::string text = long_document();
    std::string closing;
    for (int line = 1; line <= 5; ++line)
        closing += "Closing line " + std::to_string(line) + " of the last paragraph, with a few more words.\n";
    return text.insert(text.rfind("\\end{document}"), closing + "\n");
}

// The source caret at the end of the last paragraph's next to last line,
// the preview still on the first page.
void caret_in_the_last_words(Viewport* view) {
    const int line = line_with(view->buffer, "Closing line 4 ");
    ASSERT_GE(line, 0);
    view->cursor = view->regionstart = view->regionend =
        TextPos{line, static_cast<int16_t>(buf_line(view->buffer, line)->length)};
}

bool more_pages_can_come() { return TeXLink::State().dvibuf && TeXLink::State().dvibuf->more_pages; }

// A key or a click of the user's while an opened document's later pages
// are typeset: as soon as the first page is painted, the input goes to
// the X server as a user's does, and the open waits until the program's
// connection has it. The input then acts on the first page while the
// document is not whole yet (the engine pauses for it), and idle time
// typesets the rest. A click puts the source caret at the word clicked;
// a key typed in the source view (Typeset runs anew) changes the first
// page.
class InputDuringOpen {
public:
    explicit InputDuringOpen(std::function<void()> input) : hooks_(TeXLink::Preview()) {
        input_ = std::move(input);
        pages_at_input = -1;
        TeXLink::PreviewHooks hooks = hooks_;
        paint_now_ = hooks_.paint_now;
        hooks.paint_now = painted;
        TeXLink::Set_Preview_Hooks(hooks);
        show_source_ = Preview.shell.show_source;
        Preview.shell.show_source = clicked;
        link_ = Shell_PreviewLink();
        ShellPreviewLink typing = link_;
        buffer_changed_ = link_.buffer_changed;
        typing.buffer_changed = typed;
        Shell_SetPreviewLink(typing);
    }
    ~InputDuringOpen() {
        TeXLink::Set_Preview_Hooks(hooks_);
        Preview.shell.show_source = show_source_;
        Shell_SetPreviewLink(link_);
    }
    InputDuringOpen(const InputDuringOpen&) = delete;
    InputDuringOpen& operator=(const InputDuringOpen&) = delete;

    // The pages typeset when the input reached the page or the source;
    // -1 while it has not.
    static inline int pages_at_input = -1;
    static inline int line_clicked = -1;

private:
    static void painted() {
        paint_now_();
        if (!input_) return;
        const std::function<void()> input = std::move(input_);
        input_ = nullptr;
        input();
        // Not a time: the state the next step of the engine looks at.
        const auto waiting = [] { return User_Input_Waiting(); };
        for (int tries = 0; tries < 20000 && !waiting(); ++tries) wxMilliSleep(1);
        EXPECT_TRUE(waiting()) << "the program's connection never had the input";
    }
    static void note_pages() {
        if (pages_at_input < 0 && Preview.document) pages_at_input = Preview.document->page_count;
    }
    static int clicked(uint32_t file_special, const char* file, int line, int column) {
        note_pages();
        line_clicked = line;
        return show_source_(file_special, file, line, column);
    }
    static bool typed(TextBuffer* buffer) {
        note_pages();
        return buffer_changed_(buffer);
    }
    TeXLink::PreviewHooks hooks_;
    ShellPreviewLink link_;
    static inline std::function<void()> input_;
    static inline void (*paint_now_)() = nullptr;
    static inline int (*show_source_)(uint32_t, const char*, int, int) = nullptr;
    static inline bool (*buffer_changed_)(TextBuffer*) = nullptr;
};

TEST_F(TypingRoad, AKeyOrAClickWhileTheOpenedDocumentsLaterPagesAreTypesetActsOnTheFirstPage) {
    const std::string text = long_document();
    const int paragraph_line = source_line_of(text, "Paragraph 1 of part 1.");
    // The pages of the document, opened with no input.
    Viewport* view = open_source("inputduringopen", text);
    ASSERT_NE(view, nullptr);
    const int pages = Preview.document->page_count;
    ASSERT_GE(pages, 20);
    ASSERT_FALSE(more_pages_can_come());
    close_documents();
    std::string why;
    pellix::testing::XInput keyboard;
    ASSERT_TRUE(keyboard.ok()) << "no X display with XTest";

    // A click on the first word of the first paragraph.
    ASSERT_TRUE(pellix::testing::Focus_In(Current_Preview(), &why)) << why;
    {
        const InputDuringOpen click([] {
            const int word = word_with_source("Paragraph");
            ASSERT_GE(word, 0) << "the first page shows no paragraph";
            const StopPoint& at = Preview_Stops().points[static_cast<size_t>(word) + 2];
            std::string missed;
            ASSERT_TRUE(pellix::testing::Click_In(Current_Preview(), at.x, at.y - 3, 1, 1, &missed)) << missed;
        });
        view = open_source("inputduringopen", text);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(more_pages_can_come()) << "the open typeset the whole document before the click";
        ASSERT_TRUE(Run_Wx_Events_Until([] { return InputDuringOpen::pages_at_input >= 0; }))
            << "the click never reached the page";
        EXPECT_LT(InputDuringOpen::pages_at_input, pages) << "the click waited for the last page";
        EXPECT_EQ(InputDuringOpen::line_clicked, paragraph_line);
    }
    int line = 0, column = 0;
    logical_caret(view, &line, &column);
    EXPECT_EQ(line, paragraph_line) << "the source caret is not at the word clicked";
    ASSERT_TRUE(Run_Wx_Events_Until([] { return !more_pages_can_come(); })) << "the rest was never typeset";
    EXPECT_EQ(Preview.document->page_count, pages);

    // A key in the source view, at the start of that paragraph, while
    // Typeset runs anew.
    ASSERT_TRUE(pellix::testing::Focus_In(view->window, &why)) << why;
    const int physical = line_with(view->buffer, "Paragraph 1 of part 1.");
    ASSERT_GE(physical, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{physical, 0};
    {
        const InputDuringOpen key([&keyboard] { keyboard.key("x"); });
        ASSERT_EQ(menu(MENU_TYPESET), 0);
        EXPECT_TRUE(more_pages_can_come()) << "Typeset made the whole document before the key";
        ASSERT_TRUE(Run_Wx_Events_Until([] { return InputDuringOpen::pages_at_input >= 0; }))
            << "the key never reached the source";
        EXPECT_LT(InputDuringOpen::pages_at_input, pages) << "the key waited for the last page";
    }
    EXPECT_EQ(buffer_line(view->buffer, physical).rfind("xParagraph 1 of part 1.", 0), 0u)
        << buffer_line(view->buffer, physical);
    ASSERT_TRUE(Run_Wx_Events_Until([] {
        PreviewPane::paint();
        return word_with_source("xParagraph") >= 0;
    })) << "the first page never showed the key";
}

// A key typed while the engine reads the document for its first page
// (Typeset starts it anew): once the engine has read the first line (and
// with it taken a copy of the lines after it), its next read sends the key
// through the X server as a user's and waits until the program's
// connection has it. The key is kept, reaches the source view, and the
// first page shows it, typeset again if the engine read the line before
// the edit.
class KeyWhileTheDocumentIsRead {
public:
    explicit KeyWhileTheDocumentIsRead(pellix::testing::XInput* keyboard) {
        keyboard_ = keyboard;
        reads_ = 0;
        TeXLink::Set_Input_Procs(TeXLink::Waiting_Thread_Callback<TeXLink::Input_Open>::call, read_line);
    }
    ~KeyWhileTheDocumentIsRead() {
        keyboard_ = nullptr;
        TeXLink::Set_Input_Procs(TeXLink::Waiting_Thread_Callback<TeXLink::Input_Open>::call,
                                 TeXLink::Read_Ahead_Line);
    }
    KeyWhileTheDocumentIsRead(const KeyWhileTheDocumentIsRead&) = delete;
    KeyWhileTheDocumentIsRead& operator=(const KeyWhileTheDocumentIsRead&) = delete;

private:
    // On the thread the engine runs on.
    static int read_line(TeXFileRec* file, char* destination, int size) {
        if (keyboard_ && ++reads_ == 2) {
            std::exchange(keyboard_, nullptr)->key("x");
            TeXLink::Run_On_Waiting_Thread([] {
                // Not a time: the state the program's next round of events sees.
                for (int tries = 0; tries < 20000 && !User_Input_Waiting(); ++tries) wxMilliSleep(1);
                EXPECT_TRUE(User_Input_Waiting()) << "the program's connection never had the key";
            });
        }
        return TeXLink::Read_Ahead_Line(file, destination, size);
    }
    static inline pellix::testing::XInput* keyboard_ = nullptr;
    static inline int reads_ = 0;
};

TEST_F(TypingRoad, AKeyTypedWhileTheEngineReadsTheDocumentIsKeptAndShowsOnTheFirstPage) {
    Viewport* view = open_source("keywhileread", long_document());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Run_Wx_Events_Until([] { return !more_pages_can_come(); }));
    pellix::testing::XInput keyboard;
    ASSERT_TRUE(keyboard.ok()) << "no X display with XTest";
    std::string why;
    ASSERT_TRUE(pellix::testing::Focus_In(view->window, &why)) << why;
    const int physical = line_with(view->buffer, "Paragraph 1 of part 1.");
    ASSERT_GE(physical, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{physical, 0};
    {
        const KeyWhileTheDocumentIsRead key(&keyboard);
        ASSERT_EQ(menu(MENU_TYPESET), 0);
    }
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return buffer_line(view->buffer, physical).rfind("xParagraph", 0) == 0; }))
        << "the key never reached the source: " << buffer_line(view->buffer, physical);
    ASSERT_TRUE(Run_Wx_Events_Until([] {
        PreviewPane::paint();
        return !Preview.pages_stale && word_with_source("xParagraph") >= 0;
    })) << "the first page never showed the key";
    EXPECT_EQ(Preview.slide.first_page, 0);
}

// The first key at the end of the document shows its last page at once:
// whether any page follows it is known only once the engine has finished
// the document (its .aux read again and more), which waits for the
// program to be idle.
TEST_F(TypingRoad, TheFirstKeyAtTheEndShowsTheLastPageBeforeTheDocumentIsFinished) {
    Viewport* view = open_source("atend50", document_with_closing_lines());
    ASSERT_NE(view, nullptr);
    const int pages = Preview.document->page_count;
    ASSERT_GE(pages, 20);
    ASSERT_FALSE(more_pages_can_come());
    ASSERT_EQ(Preview.slide.first_page, 0);
    caret_in_the_last_words(view);

    ASSERT_EQ(ScrEvent(view, "(x) .type", 0), 0);
    PreviewPane::paint();
    EXPECT_EQ(caret_page(), pages - 1);
    EXPECT_TRUE(more_pages_can_come()) << "the key waited for the document to be finished";
    ASSERT_TRUE(Run_Wx_Events_Until([] { return !more_pages_can_come(); }));
    EXPECT_EQ(Preview.document->page_count, pages);
    PreviewPane::paint();
    EXPECT_EQ(caret_page(), pages - 1);
}

// Text pasted at the end that makes new pages: the last page typeset is
// shown first, and the preview follows onto the new ones once they are.
TEST_F(TypingRoad, TextPastedAtTheEndIsFollowedOntoTheNewPages) {
    Viewport* view = open_source("pastedatend50", document_with_closing_lines());
    ASSERT_NE(view, nullptr);
    const int pages = Preview.document->page_count;
    const int line_five = line_with(view->buffer, "Closing line 5 ");
    ASSERT_GE(line_five, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{line_five, 0};

    ASSERT_EQ(ScrEvent(view, pasted().c_str(), 0), 0);
    ASSERT_TRUE(preview_caret_follows(view))
        << "the caret's place is not in view; caret on page " << caret_page() << ", first page "
        << Preview.slide.first_page;
    EXPECT_GE(caret_page(), pages) << "the pasted text made new pages";
}

// ---- Keys typed while F5 runs ---------------------------------------------

// Keys typed while the engine works, inside F5's own event: both the key
// and the character the toolkit makes of it.
void type_ok(Viewport* view) {
    for (char c : std::string("ok")) {
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
            wxKeyEvent event(type);
            event.m_keyCode = type == wxEVT_KEY_DOWN ? c - 'a' + 'A' : c;
            event.m_uniChar = c;
            event.SetEventObject(view->window);
            view->window->GetEventHandler()->ProcessEvent(event);
        }
    }
}

TEST_F(TypingRoad, KeysTypedWhileF5TypesetsAreKept) {
    Viewport* view = open_source("f5keys", "\\documentclass{article}\n\\begin{document}\n"
                                           "Typed during the run.\n\\end{document}\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->window, nullptr);
    view->cursor = view->regionstart = view->regionend = TextPos{2, 5};
    {
        const KeysDuringNextRun typing(view, type_ok);
        wxKeyEvent f5(wxEVT_KEY_DOWN);
        f5.m_keyCode = WXK_F5;
        f5.SetEventObject(view->window);
        view->window->GetEventHandler()->ProcessEvent(f5);
        EXPECT_TRUE(typing.Typed()) << "the engine did not run";
    }
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return buffer_line(view->buffer, 2) == "Typedok during the run."; }))
        << buffer_line(view->buffer, 2);
}

// The engines started before a document is named, by their first line
// (the one that reads the document's), among this program's children:
// waiting ones have no process of their own yet; the one that took a
// document is its job's first process, with the runner under it.
struct ReadyEngines {
    std::vector<pid_t> waiting, serving;
};

ReadyEngines ready_engines() {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, char> state;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        const pid_t pid = std::stoi(name);
        state[pid] = stat[close + 2];
        parent[pid] = std::atoi(stat.c_str() + close + 4);
    }
    ReadyEngines engines;
    for (const auto& [pid, ppid] : parent) {
        if (ppid != getpid() || state[pid] == 'Z') continue;
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (line.find("OrvaneDocumentLine") == std::string::npos) continue;
        const bool has_child = std::any_of(parent.begin(), parent.end(), [pid = pid](const auto& p) {
            return p.second == pid;
        });
        (has_child ? engines.serving : engines.waiting).push_back(pid);
    }
    return engines;
}

// Kills the ready engines that wait (as something outside the program
// might) and waits until they are gone.
void kill_waiting_ready_engines() {
    for (pid_t pid : ready_engines().waiting) kill(pid, SIGKILL);
    ASSERT_TRUE(Run_Wx_Events_Until([] { return ready_engines().waiting.empty(); }));
}

// The program loads the engine and sets its procedures up as it starts:
// the engine then makes one ready (one that ended is replaced), unless the
// pages of a document shown are still to come (an earlier case's).
void make_ready_engine() {
    ASSERT_EQ(PS_runstring(".loadengine pop"), 0);
    ASSERT_NE(open_source("readyfirst", "\\documentclass{article}\n\\begin{document}\nFirst.\n\\end{document}\n"),
              nullptr);
    ASSERT_TRUE(Run_Wx_Events_Until([] { return !more_pages_can_come(); }));
    TeXLink::Set_Input_Procs(TeXLink::Waiting_Thread_Callback<TeXLink::Input_Open>::call, TeXLink::Read_Ahead_Line);
}

// A document in a folder of its own, opened from there as `scrivla
// doc.tex` opens it: its name, a package of its folder (TeX finds that one
// itself, through the search path the document's folder gives) and the
// year.
Viewport* open_from_its_folder(const std::string& name) {
    const std::string folder = Home() + "/" + name;
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/" + name + "kit.sty") << "\\def\\fromfolder{Fromthefolder}\n";
    char before[4096];
    if (!getcwd(before, sizeof before) || chdir(folder.c_str()) != 0) return nullptr;
    Viewport* view = open_source(name, "\\documentclass{article}\n\\usepackage{" + name +
                                           "kit}\n\\begin{document}\nJob\\jobname.\n\\fromfolder.\n"
                                           "Year\\the\\year.\n\\end{document}\n");
    EXPECT_EQ(chdir(before), 0);
    return view;
}

std::string this_year() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900);
}

// The engine made ready as the program started typesets the document opened
// as latex would: its own job name (TeX takes it from the first file it
// inputs), the files of its folder, and the date of the open, not of the
// engine's start (this one started with its date fixed at 1971).
TEST_F(TypingRoad, ADocumentTheReadyEngineTypesetsHasItsOwnNameFolderAndDate) {
    kill_waiting_ready_engines();
    setenv("FORCE_SOURCE_DATE", "1", 1);
    setenv("SOURCE_DATE_EPOCH", "31536000", 1);
    make_ready_engine();
    unsetenv("FORCE_SOURCE_DATE");
    unsetenv("SOURCE_DATE_EPOCH");
    const std::vector<pid_t> ready = ready_engines().waiting;
    ASSERT_EQ(ready.size(), 1u) << "no engine was made ready";

    ASSERT_NE(open_from_its_folder("readyjob"), nullptr);
    ASSERT_EQ(Preview.document->page_count, 1);
    EXPECT_GE(word_with_source("Jobreadyjob"), 0) << "the job is not named for the document";
    EXPECT_GE(word_with_source("Fromthefolder"), 0) << "the document's folder was not searched";
    EXPECT_GE(word_with_source("Year" + this_year()), 0) << "TeX's date is not the open's";
    const std::vector<pid_t> serving = ready_engines().serving;
    EXPECT_NE(std::find(serving.begin(), serving.end(), ready.front()), serving.end())
        << "the ready engine did not typeset the document";
}

// A ready engine that ended before the open (killed from outside) leaves
// the open to an engine started afresh, which shows the same page.
TEST_F(TypingRoad, ADocumentOpensWhenItsReadyEngineEnded) {
    make_ready_engine();
    ASSERT_FALSE(ready_engines().waiting.empty());
    kill_waiting_ready_engines();

    ASSERT_NE(open_from_its_folder("readygone"), nullptr);
    ASSERT_EQ(Preview.document->page_count, 1);
    EXPECT_GE(word_with_source("Jobreadygone"), 0);
    EXPECT_GE(word_with_source("Fromthefolder"), 0);
    EXPECT_GE(word_with_source("Year" + this_year()), 0);
}

}  // namespace

namespace {

// A paragraph that begins at the foot of the first page and goes on over
// the second: its source special (at its start) is on the first page,
// the text of its last source lines on the second.
std::string paragraph_over_two_pages() {
    std::string text = "\\documentclass{article}\n\\begin{document}\n\\noindent Top.\n\n\\vspace*{0.92\\textheight}\n";
    for (int line = 1; line <= 8; ++line)
        text += "Spilling line " + std::to_string(line) +
                " of the paragraph at the foot of the page, with words enough to fill most of a line or two.\n";
    return text + "\n\\end{document}\n";
}

struct SpillCase {
    const char* name;
    bool show_in_preview;  // F4 before the key; else the preview stays on the first page
};

class PlaceOnTheNextPage : public TypingRoad, public ::testing::WithParamInterface<SpillCase> {};

// A place whose text the paragraph carries onto the next page: Show in
// Preview and the preview following a key there go to that page, with
// the caret on the place, not to the top of the page where the paragraph
// begins.
TEST_P(PlaceOnTheNextPage, IsShownWithTheCaretOnIt) {
    Viewport* view = open_source(std::string("spill") + GetParam().name, paragraph_over_two_pages());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Run_Wx_Events_Until([] { return !more_pages_can_come(); }));
    ASSERT_EQ(Preview.document->page_count, 2);
    const int line = line_with(view->buffer, "Spilling line 8 ");
    ASSERT_GE(line, 0);
    view->cursor = view->regionstart = view->regionend = TextPos{line, 40};
    if (GetParam().show_in_preview) {
        ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F4, 0), 0);
        PreviewPane::paint();
        EXPECT_EQ(caret_page(), 1) << "Show in Preview; first page shown " << Preview.slide.first_page;
    }
    ASSERT_EQ(ScrEvent(view, "(x) .type", 0), 0);
    EXPECT_TRUE(preview_caret_follows(view)) << "first page shown " << Preview.slide.first_page;
    EXPECT_EQ(caret_page(), 1);
}

INSTANTIATE_TEST_SUITE_P(Spill, PlaceOnTheNextPage,
                         ::testing::Values(SpillCase{"AfterShowInPreview", true}, SpillCase{"Followed", false}),
                         [](const ::testing::TestParamInfo<SpillCase>& info) { return info.param.name; });

}  // namespace
