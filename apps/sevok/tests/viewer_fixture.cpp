#include "apps/sevok/tests/viewer_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "apps/sevok/inverse_search.h"
#include "apps/sevok/sevok_frame.h"
#include "apps/sevok/sevok_instance.h"
#include "apps/sevok/sevok_startup_ps.h"
#include "dvi/preview/texview.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "shell/app_close.h"
#include "shell/export_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/status_bar.h"
#include "tests/image_compare/image_io.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace ic = pellix::image_compare;

namespace sevok_test {

namespace {

std::vector<std::string> boxes;

int answer_box(const wxString& text, const wxString&, long) {
    boxes.push_back(text.utf8_string());
    return wxID_OK;
}

class ViewerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // PK fonts at the preview's resolutions are made through maklet.
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
        setenv("TEXMFVAR", (Home() + "/texmf-var").c_str(), 1);
        const std::string config = std::getenv("XDG_CONFIG_HOME");
        mkdir((config + "/Pellix").c_str(), 0700);
        std::ofstream(config + "/Pellix/texmf.ini") << "[LKD]\nVM=" PELLIX_TEXMF_DIR "//;" PELLIX_TEXMF_DIR "/VM//\n";
        static int argc = 1;
        static char name[] = "sevok_viewer_tests";
        static char* argv[] = {name, nullptr};
        pellix::testing::Start_Wx_Toolkit(name);
        LKDFind("!MakeAlways");
        sevok::Set_Current_Instance(sevok::Instance_Names(argc, argv));
        MessageBox_SetShow(answer_box);
        Shell_InstallExportOps();
        auto* frame = new MyFrame(nullptr, wxID_ANY, "sevok", wxDefaultPosition, wxSize(1000, 700),
                                  wxDEFAULT_FRAME_STYLE);
        sevok::ArrangeFrame(frame);
        sevok::SetSourceSender(sevok::Send_Source_Place);
        frame->Show();
        ASSERT_EQ(Sevok_StartPS(""), 1) << "the installed prolog did not run";
        App_StartupFinished = true;
        CreateControlBars();
    }
    void TearDown() override {
        if (App_MainFrame) App_MainFrame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

ic::Image from_bitmap(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    ic::Image out(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = ic::Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    return out;
}

}  // namespace

std::string Home() { return std::getenv("HOME"); }

std::string RunOutput(const std::vector<std::string>& argv, const std::string& folder) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), options);
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.exit_code == 0 ? r.output : std::string();
}

std::string TexLiveSource(const char* name) {
    std::string path = RunOutput({"kpsewhich", name}, Home());
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Typeset(const std::string& folder, const std::string& name, const std::string& text,
                    const std::string& engine, const std::vector<std::string>& options) {
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/" + name + ".tex") << text;
    std::vector<std::string> argv{engine, "-interaction=nonstopmode"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name + ".tex");
    RunOutput(argv, folder);
    return folder + "/" + name + ".dvi";
}

ic::Image ReferencePage(const std::string& dvi, int page, int dpi) {
    const std::string folder = dvi.substr(0, dvi.rfind('/'));
    const std::string png = folder + "/reference" + std::to_string(page) + ".png";
    RunOutput({DVIRENDER_PATH, "-r", std::to_string(dpi), "-p", std::to_string(page), "-o", png, dvi}, folder);
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(png, &image, &error)) << error;
    return image;
}

ic::Image WindowPixels() {
    TeXView* view = Current_Preview();
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        Display_Paint(view, dc);
    }
    return from_bitmap(bitmap);
}

ic::Image Crop(const ic::Image& image, int x0, int y0, int w, int h) {
    ic::Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = image.at(x0 + x, y0 + y);
    return out;
}

std::vector<std::string> TakeMessageBoxes() {
    std::vector<std::string> taken;
    taken.swap(boxes);
    return taken;
}

std::string StatusField(int id) { return App_MainFrame->StatusBar()->GetStatusText(id - 300).utf8_string(); }

}  // namespace sevok_test
