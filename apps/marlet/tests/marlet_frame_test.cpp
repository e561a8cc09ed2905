// Marlet's frame in this process: where views become pages, closing a
// page through the script's "CloseView", and CTRL+TAB through the pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/init.h>

#include "apps/marlet/marlet_frame.h"
#include "apps/marlet/marlet_hooks.h"
#include "apps/marlet/marlet_startup_ps.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "ps/runner.h"
#include "shell/my_frame.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace {

// Set by the first test's SetUp and read again when the whole run ends: if no test started the
// toolkit, TearDown has nothing to clean up.
bool started = false;

// The toolkit is taken down once after the last test, so its own blocks
// are freed before the leak checker looks.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (started) wxEntryCleanup();
    }
};
// The variable only makes the registration run during static initialisation, before the tests
// start. GoogleTest owns the object and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Called by each test's SetUp, but the work is done once per process, so the toolkit and the
// interpreter outlive the single test. A prolog that fails ends the process, as no test here can
// do without it.
void start_toolkit_and_interpreter() {
    if (started) return;
    started = true;
    // Error boxes are posted, not shown: nobody is there to press OK.
    setenv("PELLIX_SCRIVLA_ANSWER", "no", 1);
    pellix::testing::Start_Wx_Toolkit("marlet_frame_tests");
    // Written before Marlet_StartPS below, with the test folder listed ahead of the installed one.
    pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/apps/marlet/tests/data/frame//;" + PELLIX_TEXMF_DIR + "/VM//\n");
    ScrInitDisplay();
    if (Marlet_StartPS("") != 1) {
        std::fprintf(stderr, "marlet_frame_tests: the frame prolog did not run\n");
        std::exit(1);
    }
}

// Looks for text anywhere within the messages held at this moment; it does not wait for one to
// arrive.
bool posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos) return true;
    return false;
}

class MarletFrame : public ::testing::Test {
protected:
    void SetUp() override {
        start_toolkit_and_interpreter();
        marlet::InstallHooks();
        frame_ = new MyFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(1000, 700), wxDEFAULT_FRAME_STYLE);
        marlet::ArrangeFrame(frame_);
        // The interpreter is shared by the tests, so a KeepView left true by one would still hold
        // in the next.
        PS_runstring("/KeepView false def");
    }
    // The loop ends only because each CloseWindow takes a page away.
    void TearDown() override {
        while (book()->GetPageCount() > 0) marlet::CloseWindow(marlet::GetCurrentEditor());
        // Destroy only schedules the deletion of a top-level window. No event loop runs here, so
        // the pending and idle work is driven by hand to let the frame go.
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    wxAuiNotebook* book() const { return frame_->Sources(); }
    // A view of a new buffer attached at place; AttachWindow's result.
    int attach(int place) {
        TextBuffer* b = buf_create(("/tmp/page" + std::to_string(++made_) + ".tex").c_str());
        const int32_t rect[4] = {1, 2, 3, 4};
        Viewport* view = buf_attachview(b, 16);
        const int result = marlet::AttachWindow(view, rect, place);
        // A view that got no window has no page for TearDown to close, so its buffer is released
        // here.
        if (!view->window) buf_kill(b);
        return result;
    }
    // The close button of page index, as the notebook sends it.
    void close_page(int index) {
        // The event alone removes no page: a drop in the page count after it is the handler's
        // doing. ProcessEvent returns once the handlers have run, so callers can check at once.
        wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_PAGE_CLOSE, book()->GetId());
        event.SetSelection(index);
        event.SetEventObject(book());
        book()->GetEventHandler()->ProcessEvent(event);
    }
    MyFrame* frame_ = nullptr;
    int made_ = 0;
};

struct PlaceCase {
    const char* name;
    int place;
    // What AttachWindow returns, which is not the same as a page being made: places 33 and 40 give
    // 1 with no page.
    int result;
    size_t pages;
    // Empty when no message is expected; the check is then skipped.
    const char* message;
};

class MarletPlaces : public MarletFrame, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MarletPlaces, OnlySourcePlacesMakePages) {
    EXPECT_EQ(attach(GetParam().place), GetParam().result);
    EXPECT_EQ(book()->GetPageCount(), GetParam().pages);
    if (GetParam().message[0]) {
        EXPECT_TRUE(posted(GetParam().message)) << GetParam().message;
    }
    if (GetParam().pages) {
        EXPECT_EQ(book()->GetSelection(), 0) << "the new page is selected";
        EXPECT_NE(marlet::GetCurrentEditor(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarletPlaces,
    ::testing::Values(PlaceCase{"BelowTenCountsAsSources", 3, 1, 1, ""},
                      PlaceCase{"Sources", 25, 1, 1, ""},
                      PlaceCase{"TenToNineteen", 15, 0, 0, "Unsupported AttachWindow(flag < 20, ....) under Marlet/WX"},
                      PlaceCase{"WorkingIsMissing", 33, 1, 0, "Can't create TABFrame(Working Files) subwindow"},
                      PlaceCase{"FortyAndAbove", 40, 1, 0, "Invalid AttachWindow(flag >= 40, ....) under Marlet/WX"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(MarletFrame, ClosingAPageAsksTheScriptWhichMayKeepIt) {
    ASSERT_EQ(attach(20), 1);
    ASSERT_EQ(attach(20), 1);
    PS_runstring("/KeepView true def");
    close_page(0);
    EXPECT_EQ(book()->GetPageCount(), 2u) << "the script kept the view";
    EXPECT_TRUE(posted("MyFrame::OnPageClose - keep window..."));

    PS_runstring("/KeepView false def");
    close_page(0);
    EXPECT_EQ(book()->GetPageCount(), 1u);
    EXPECT_TRUE(posted("MyFrame::OnPageClose - Closing window..."));
    // Index 0 again: the remaining page moved down when the one before it went.
    close_page(0);
    EXPECT_EQ(book()->GetPageCount(), 0u);
    EXPECT_EQ(marlet::GetCurrentEditor(), nullptr);
}

TEST_F(MarletFrame, ControlTabCyclesThroughThePages) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_TAB;
    key.m_controlDown = true;
    frame_->GetEventHandler()->ProcessEvent(key);  // no page: nothing happens
    for (int i = 0; i < 3; ++i) ASSERT_EQ(attach(20), 1);
    // Each attached page becomes the selected one, so after three the selection is 2; the next two
    // keys take it to 0 and then 1.
    ASSERT_EQ(book()->GetSelection(), 2);
    frame_->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(book()->GetSelection(), 0) << "past the last page comes the first";
    frame_->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(book()->GetSelection(), 1);
}

}  // namespace
