/*
 * Runs the preview inside the test process: one frame, prolog and engine serve all cases, and
 * documents are opened, typeset and closed through the program's own command line and script
 * events. open_and_typeset leaves its view as the main source view. Cases share this state, so
 * close_documents has to clear it between them. Searches for words read the stop points of the
 * last paint, so a test paints before it looks.
 */
#include "shell/tests/preview_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "dvi/engine/engine_link.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/editor_hooks.h"
#include "shell/event_state.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace {

constexpr int KEY_F5 = 172;

class PreviewEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Prepare_Preview_World("preview_pane_tests");
        Shell_InstallEditorHooks(AttachWindow, [](Viewport* view) {
            CloseViewWindow(view);
            return 0;
        });
        // Text views paint with the display fonts, as the program's.
        ScrInitDisplay();
        auto* frame = new MyFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(1000, 700),
                                  wxDEFAULT_FRAME_STYLE);
        frame->Show();
        AppTimer_RegisterParameters();
        ASSERT_EQ(App_StartPS(""), 1) << "the installed prolog did not run";
        // Defined once the prolog has run, so that the prolog cannot replace it with a definition
        // of its own. The path stands in a PostScript string, where a backslash or an unbalanced
        // parenthesis would change it.
        ASSERT_EQ(PS_runstring((std::string("/.texengine (") + ORVANE_LIBRARY + ") def").c_str()), 0);
    }
    void TearDown() override { pellix::testing::Close_Main_Frame(); }
};
// Registered during static initialization, before the tests run; googletest owns the object and
// deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new PreviewEnvironment);

}  // namespace

// The "reference-" folder keeps latex's files apart from those open_and_typeset writes under the
// same name.
std::string latex_dvi(const std::string& name, const std::string& text) {
    return pellix::testing::Typeset(Home() + "/reference-" + name, name, text, "latex");
}

// A file that cannot be opened gives an empty string, not a test failure.
std::string PreviewPane::file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bitmap is dropped on return; what a test uses afterwards is what painting leaves behind,
// such as the stop points.
void PreviewPane::paint() {
    TeXView* view = Current_Preview();
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    Display_Paint(view, dc);
}

pellix::image_compare::Image PreviewPane::page_pixels(int page) {
    // The bitmap fonts the window's paints left out are made first, as the
    // program's idle time makes them, and the page is drawn again with them.
    while (Preview_Make_Deferred_Font()) {
    }
    const int w = Preview.slide.page_width, h = Preview.slide.page_height;
    wxBitmap bitmap(w, h, 24);
    {
        // The device context ends with this block, which releases the bitmap before its pixels are
        // read.
        wxMemoryDC dc(bitmap);
        const int origin[2] = {0, 0};
        EXPECT_EQ(Draw_Page(Current_Preview(), dc, w, h, page, origin), 1) << "page " << page;
    }
    return pellix::testing::FromBitmap(bitmap);
}

Viewport* PreviewPane::open_and_typeset(const std::string& name, const std::string& text) {
    const std::string folder = Home() + "/" + name;
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + name + ".tex";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the program opens the file.
    std::ofstream(path) << text;
    EXPECT_EQ(ReceiveCommandLine(path.c_str()), 0);
    Viewport* view = nullptr;
    // The buffer is found by its exact path and counts only if a window shows it.
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (path == b->name && b->views) view = b->views;
    if (!view) {
        ADD_FAILURE() << "the prolog did not open " << path;
        return nullptr;
    }
    // Set before F5 is sent, and still set when typesetting fails: the view is returned then too,
    // with the failure recorded.
    Shell_Events.main_source_view = view;
    const int32_t error = ScrEvent(view, "KeyDown", 2, KEY_F5, 0);
    if (error) ADD_FAILURE() << "typesetting ended with an error; the newest messages:\n" << Recent_Messages();
    return view;
}

int PreviewPane::menu(int id) { return ScrEvent(nullptr, "Menu", 1, id); }

void PreviewPane::close_documents() {
    constexpr int MENU_CLOSE = 104;
    for (TextBuffer* b = buf_first; b;) {
        // Read before the close, which may free the buffer b points to.
        TextBuffer* next = b->next;
        if (b->views && !(b->flags & BUF_INMEMORY)) {
            // The menu event is sent without a view, so the document to close is made the main
            // source view first.
            Shell_Events.main_source_view = b->views;
            menu(MENU_CLOSE);
        }
        b = next;
    }
}

void PreviewPane::zoom(float z) {
    char text[64];
    // A zoom of 1.5 runs as "1.5 setzoomfactor". A failed assertion leaves only this function; the
    // calling test goes on.
    std::snprintf(text, sizeof text, "%g setzoomfactor", static_cast<double>(z));
    ASSERT_EQ(PS_runstring(text), 0);
}

// The count is kept as text; text that does not start with a number reads as 0.
int PreviewPane::engine_passes() { return std::atoi(TeXLink::State().entry.GetTeXString(4)); }

int PreviewPane::source_line_of(const std::string& text, const std::string& word)
{
    int line = 1;
    const size_t at = text.find(word);
    for (size_t i = 0; i < at; ++i)
        line += text[i] == '\n';
    return line;
}

int PreviewPane::source_caret_line()
{
    Viewport* view = Shell_Events.current_view;
    int line = 0, column = 0;
    // The computed line counts from zero, hence the 1 added below.
    buf_computelinecol(view->buffer, 0, view->cursor.line, view->cursor.column, &line, &column);
    return line + 1;
}

int PreviewPane::word_with_source(const std::string& word)
{
    const StopPointList& stops = Preview_Stops();
    // Unlike reveal, this needs no run end after the word, so it also matches the start of a
    // longer one, and the last letter may be the final stop: three letters in ten stops are tried
    // up to i = 7.
    for (int i = 0; i + static_cast<int>(word.size()) <= stops.count; ++i) {
        size_t k = 0;
        while (k < word.size() && stops.points[static_cast<size_t>(i) + k].code == static_cast<uint8_t>(word[k])) ++k;
        // A match whose first character has no known source is passed over, and a later occurrence
        // can still be returned.
        if (k == word.size() && Stop_Has_Source(stops.points[static_cast<size_t>(i)])) return i;
    }
    return -1;
}
