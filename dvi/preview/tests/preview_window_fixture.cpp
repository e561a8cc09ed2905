/*
 * Runs the preview window's tests in a real wx frame: it typesets DVI files with latex in the home
 * folder, opens them in a view and hands back the painted pixels. The toolkit, the fonts and the
 * PostScript kernel start once per process, while each test gets a new frame and view. The tests
 * share the global Preview state, so a test shows its document after the set-up has sized the
 * window, and the tear-down resets that state for the next one.
 */
#include "dvi/preview/tests/preview_window_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/kernel.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace {

pellix::platform::ProcessOptions in_home() {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    return options;
}

// The toolkit's own start-up allocations go when it is cleaned up.
class ToolkitEnd : public ::testing::Environment {
public:
    void TearDown() override { wxEntryCleanup(); }
};

}  // namespace

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

// A non-zero exit is recorded as a test failure with the command's captured output, and the test
// goes on; callers must look at the result.
bool run(const std::vector<std::string>& argv) {
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), in_home());
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.exit_code == 0;
}

// With an empty text no file is written, so latex("sample2e", "") typesets the sample2e.tex that
// TeX finds itself. Nonstop mode keeps latex from waiting for an answer at an error. The result is
// "" when latex fails.
std::string latex(const std::string& name, const std::string& text) {
    if (!text.empty()) std::ofstream(home() + "/" + name + ".tex") << text;
    if (!run({"latex", "-interaction=nonstopmode", name + ".tex"})) return "";
    return home() + "/" + name + ".dvi";
}

void run_events(int milliseconds) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // At most 100 events are taken in a turn, so a steady stream of them can't hold off idle
        // work or the check of the deadline. With the sleep below, run_events(50) makes about ten
        // turns at most.
        for (int events = 0; events < 100 && loop.Pending(); ++events) loop.DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
}

pellix::image_compare::Image painted(TeXView* view) {
    const wxSize size = view->GetClientSize();
    // The DC's scope ends before the bitmap is converted, because a bitmap still selected into a
    // memory DC shouldn't be read.
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        Display_Paint(view, dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    pellix::image_compare::Image out(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = pellix::image_compare::Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    return out;
}

void PreviewWindowTest::SetUpTestSuite() {
    // GoogleTest calls this for each suite built on the fixture, but the process can be started up
    // only once. The flag is set first, so a failed start isn't tried again.
    static bool started = false;
    if (started) return;
    started = true;
    // PK fonts at the preview's resolution come from the build's test
    // fonts, or else are made through maklet into the test's own TEXMFVAR.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The environment is set before the font set-up below, and programs run later inherit it.
    setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
    setenv("TEXMFVAR", (home() + "/texmf-var").c_str(), 1);
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::kBuildMadeBitmapFonts);
    pellix::testing::Start_Wx_Toolkit("preview_window_tests");
    ::testing::AddGlobalTestEnvironment(new ToolkitEnd);

    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    LKDFind("!MakeAlways");
    static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
    ASSERT_EQ(PS_Init("preview_window_tests", families, 0), 1);
    Win32_Install();
}

void PreviewWindowTest::SetUp() {
    frame = new wxFrame(nullptr, wxID_ANY, "preview");
    view = new TeXView(frame, 0, wxID_ANY, wxPoint(0, 0), wxSize(150, 90), nullptr);
    frame->Show();
    size_window(700, 600);
    Preview.page_pt = SlidePageSize{612, 792};  // US Letter, as dvirender draws it
    Preview.slide.zoom = 1;
    // Works from the page size and zoom, so both are set first.
    Update_Slide_Size(&Preview.slide, Preview.page_pt);
}

void PreviewWindowTest::TearDown() {
    // The selection, caret and highlight point into this test's page; the
    // next test's window starts without them.
    Set_Preview_Selection(-1, -1);
    Preview.caret_stop_index = -2;
    Preview.highlight[0] = Preview.highlight[1] = -1;
    Preview.moved_by_hand = false;
    Preview.document = nullptr;
    // wx deletes a top-level window only at idle time, hence the events run next; the view goes
    // with its parent frame.
    frame->Destroy();
    run_events(50);
}

void PreviewWindowTest::size_window(int width, int height) {
    frame->SetClientSize(width, height);
    // Resizing may take effect only after events have run, so this waits until the frame, the view
    // and the slide's recorded window size all agree.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] {
        const wxSize client = view->GetClientSize();
        return view->IsShownOnScreen() && frame->GetClientSize() == wxSize(width, height) &&
               view->GetSize() == frame->GetClientSize() && Preview.slide.window_width == client.x &&
               Preview.slide.window_height == client.y;
    })) << "the view never took the frame's client area";
}

void PreviewWindowTest::show(const std::string& dvi, int scroll_x, int scroll_y) {
    Preview.document = Open_DVI_Document(dvi, nullptr);
    // A failure here leaves only this helper; the calling test continues.
    ASSERT_NE(Preview.document, nullptr) << dvi;
    Preview.slide.first_page = 0;
    Preview.slide.scroll_x = scroll_x;
    Preview.slide.scroll_y = scroll_y;
    DVIScrollUpdateBars(&Preview.slide);
    view->Refresh(false);
}
