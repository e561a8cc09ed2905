/*
 * Helpers for tests that compare the preview window with pages rendered by a separate program. The
 * environment is prepared first, then a document is typeset to DVI, and the same page is taken
 * once from the window and once from the reference renderer. Both arrive as the same Image type,
 * so one check judges size, ink and pixels. Child processes go through RunOutput, which turns a
 * failed run into a test failure.
 */
#include "tests/preview_kit/preview_kit.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "dvi/preview/texview.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "shell/my_frame.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace pellix::testing {

void Prepare_Preview_World(const char* program) {
    // Falls back to the usual system folders when PATH is unset. The folder put in front wins over
    // programs of the same name further back.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
    setenv("TEXMFVAR", (Home() + "/texmf-var").c_str(), 1);
    // Pages are compared with dvirender's on US Letter, whose pixels the
    // preview's page (which truncates them) and dvirender (which rounds
    // them) size alike, whatever paper this machine's TeX has.
    Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "//;" + PELLIX_TEXMF_DIR + "/VM//\n" + kBuildMadeBitmapFonts +
                         Stand_In_Programs_Entry() + Installation_Paper_Entry("letter", "8.5in", "11in"));
    // The toolkit starts only after the environment and the ini file are written, so whatever it
    // reads from them at startup is already there.
    Start_Wx_Toolkit(program);
    LKDFind("!MakeAlways");
}

// wxWidgets delays the deletion of a top-level window until idle time. Without a running event
// loop, the pending events and the idle pass must be run by hand for the frame to go.
void Close_Main_Frame() {
    if (App_MainFrame) App_MainFrame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// HOME must be set, since the string is built directly from getenv's result.
std::string Home() { return std::getenv("HOME"); }

// A failure is recorded but does not stop the test; callers get an empty string and carry on.
std::string RunOutput(const std::vector<std::string>& argv, const std::string& folder) {
    platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = platform::run_command(argv, std::chrono::minutes(5), options);
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.exit_code == 0 ? r.output : std::string();
}

std::string TexLiveSource(const char* name) {
    // kpsewhich ends the path with a line break, which would otherwise become part of the file
    // name. If nothing is found, the path and so the returned text are empty.
    std::string path = RunOutput({"kpsewhich", name}, Home());
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Typeset(const std::string& folder, const std::string& name, const std::string& text,
                    const std::string& engine, const std::vector<std::string>& options) {
    // The result is ignored, so an existing folder can be used again.
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/" + name + ".tex") << text;
    std::vector<std::string> argv{engine, "-interaction=nonstopmode"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name + ".tex");
    // Running inside the folder with a bare file name makes the engine leave its output there. The
    // returned DVI path is put together from the names, without a look at the disk.
    RunOutput(argv, folder);
    return folder + "/" + name + ".dvi";
}

ic::Image ReferencePage(const std::string& dvi, int page, int dpi, const std::string& png_name) {
    // The PNG goes next to the DVI file, so `dvi` needs a folder part: /t/a.dvi with page 2 and
    // the name ref gives /t/ref2.png.
    const std::string folder = dvi.substr(0, dvi.rfind('/'));
    const std::string png = folder + "/" + png_name + std::to_string(page) + ".png";
    RunOutput({DVIRENDER_PATH, "-r", std::to_string(dpi), "-p", std::to_string(page), "-o", png, dvi}, folder);
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(png, &image, &error)) << error;
    return image;
}

ic::Image FromBitmap(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    ic::Image out(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = ic::Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    return out;
}

// Paints the current preview into a bitmap of the window's client size instead of grabbing the
// screen, so windows lying over it do not matter. A preview must exist.
ic::Image WindowPixels() {
    TeXView* view = Current_Preview();
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the DC's life, which releases the bitmap before its pixels are
        // read.
        wxMemoryDC dc(bitmap);
        Display_Paint(view, dc);
    }
    return FromBitmap(bitmap);
}

// The rectangle must lie wholly inside `image`, as at() checks no bounds.
ic::Image Crop(const ic::Image& image, int x0, int y0, int w, int h) {
    ic::Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = image.at(x0 + x, y0 + y);
    return out;
}

void ExpectSamePage(const ic::Image& ours, const ic::Image& reference, const std::string& prefix,
                    const std::string& what) {
    // ASSERT leaves only this function, not the calling test. Equal sizes are needed before pixels
    // can be matched.
    ASSERT_EQ(ours.width, reference.width) << what;
    ASSERT_EQ(ours.height, reference.height) << what;
    const double ink = ic::ink_coverage(reference);
    // An almost blank reference would match an almost blank window and prove nothing.
    ASSERT_GT(ink, 0.001) << what << ": the reference shows nothing";
    // The allowance is relative: with 5% ink in the reference, ours may have 4.9% to 5.1%. It
    // catches strokes that are slightly too thick or thin, which the matching radius forgives.
    EXPECT_LE(std::fabs(ic::ink_coverage(ours) - ink), 0.02 * ink) << what;
    const ic::MatchResult match = ic::match_images(ours, reference);
    // The same limit as the check below, so the pictures are saved exactly when that check fails.
    // `what` becomes part of the file name and should hold no slash.
    if (match.mismatch_fraction() > 0.003) {
        std::string error;
        const std::string kept = std::string(PELLIX_BINARY_DIR) + "/" + prefix + "-" + what;
        ic::write_png(kept + "-diff.png", match.diff, &error);
        ic::write_png(kept + ".png", ours, &error);
    }
    EXPECT_LE(match.mismatch_fraction(), 0.003) << what;
}

}  // namespace pellix::testing
