// The document writer's fonts and the screen's fonts in one process, as
// Scrivla has them: the writer prepared at start-up, pages saved as
// images (the screen's painter) before and after an export to PDF. The
// images must not change through the writer (its text fonts would draw
// with a substitute face), and the PDF must carry the text in embedded
// fonts whichever of the two loaded a font first.
//
// Each order runs in a child process of this program (the interpreter's
// fonts live for the life of a process): the child does the steps its
// scenario names and leaves its files in a folder; the test checks them
// with poppler's tools against a page saved by a child that never
// prepared the writer. That page itself is checked against dvips and
// ghostscript, whole and cropped to its ink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/export/export_job.h"
#include "dvi/export/save_page.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/preview_state.h"
#include "dvi/tests/peer_support.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/full_disk.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/user_ini.h"
#include "tools/psrender/render_support.h"
#include "writers/pdfwrite_driver.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace {

constexpr int DPI = 100;
constexpr const char* kScenario = "PELLIX_WRITER_FONTS_SCENARIO";

std::string home() { return std::getenv("HOME"); }

struct Result {
    int exit_code;
    std::string output;
};

Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    options.extra_env = env;
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), options);
    return {r.exit_code, r.output};
}

// ---- The child: one scenario's steps in a process of its own -------------

bool save_page(const std::string& path, bool crop) { return App_SavePage(0, DPI, crop ? 1 : 0, path.c_str()) == 1; }

bool export_pdf(const std::string& path) {
    ExportJob job;
    job.from_page = 1;
    job.to_page = 3;
    // Flate, embedded fonts in their compact form, ToUnicode maps: what
    // Scrivla's File > Export PDF asks for.
    job.flags = 9 | 1 << 8 | 1 << 9 | 1 << 14;
    job.device = "PDF";
    job.path = path.c_str();
    return App_Export(job) == 1;
}

bool start_document(const std::string& dvi) {
    PS_SetMessageHook(Render_Messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
    if (PS_Init("writer_screen_fonts", families, 0) != 1) return false;
    Win32_Install();
    PDFWrite_Install();
    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    Preview.document = Open_DVI_Document(dvi, nullptr);
    Preview.page_pt = SlidePageSize{612, 792};
    Preview.slide.scale = 2;
    Preview.slide.zoom = 1;
    return Preview.document != nullptr;
}

// Steps by letter: w prepares the writer, s saves page 1 as the next
// image (1.png, 2.png, ...), c saves it cropped to its ink as the next
// image, e exports the document to out.pdf.
int run_scenario(const std::string& steps, const std::string& folder) {
    wxInitializer toolkit;
    wxImage::AddHandler(new wxPNGHandler);
    if (!start_document(home() + "/sample2e.dvi")) return 2;
    int image = 0;
    for (const char step : steps) {
        bool ok = false;
        if (step == 'w') ok = Export_PrepareWriter();
        if (step == 's' || step == 'c') ok = save_page(folder + "/" + std::to_string(++image) + ".png", step == 'c');
        if (step == 'e') ok = export_pdf(folder + "/out.pdf");
        if (!ok) {
            // What the step said went to this process's message ring.
            std::fprintf(stderr, "step %c failed\n%s\n", step, pellix::testing::Recent_Messages(5).c_str());
            return 3;
        }
    }
    return 0;
}

// ---- The tests -----------------------------------------------------------

class WriterFontsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* scenario = std::getenv(kScenario)) {
            const std::string text = scenario;
            const size_t colon = text.find(':');
            std::_Exit(run_scenario(text.substr(0, colon), text.substr(colon + 1)));
        }
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
        // The screen draws on US Letter, as the export takes the
        // installation's paper for a document that asks for none.
        pellix::testing::Write_User_Texmf_Ini(std::string(pellix::testing::kBuildMadeBitmapFonts) +
                                              pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
        ASSERT_TRUE(Typeset_Sample2e(home())) << "sample2e.tex typeset by latex";
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new WriterFontsEnvironment);

ic::Image read_png(const std::string& path) {
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(path, &image, &error)) << path << ": " << error;
    return image;
}

bool same_pixels(const ic::Image& a, const ic::Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const ic::Rgb p = a.at(x, y), q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
        }
    return true;
}

std::string self_path() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(length, 0);
    return std::string(self, length > 0 ? static_cast<size_t>(length) : 0);
}

// The folder of a scenario's files, after the child ran its steps.
std::string run_child(const std::string& steps) {
    const std::string folder = home() + "/" + steps;
    EXPECT_EQ(run({"mkdir", "-p", folder}).exit_code, 0);
    const Result r = run({self_path()}, {std::string(kScenario) + "=" + steps + ":" + folder});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return folder;
}

class WriterScreenFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reference_ = new ic::Image(read_png(run_child("sc") + "/1.png")); }
    static void TearDownTestSuite() {
        delete reference_;
        reference_ = nullptr;
    }

    // The document's text: sample2e's opening words, in order.
    static void expect_text(const std::string& pdf) {
        const Result text = run({"pdftotext", "-f", "1", "-l", "1", pdf, "-"});
        EXPECT_EQ(text.exit_code, 0) << text.output;
        EXPECT_NE(text.output.find("An Example Document"), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("This is an example input file."), std::string::npos) << text.output;
    }
    // Every outline font of the PDF embedded as a subset, some listed; the
    // bitmap font of \textbullet (only PK bitmaps without cm-super) is a
    // Type 3 font, which pdffonts never calls a subset.
    static void expect_embedded_fonts(const std::string& pdf) {
        const Result fonts = run({"pdffonts", pdf});
        EXPECT_EQ(fonts.exit_code, 0) << fonts.output;
        EXPECT_NE(fonts.output.find("CMR10"), std::string::npos) << fonts.output;
        std::istringstream lines(fonts.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Type 3") == std::string::npos) {
                EXPECT_EQ(line.find(" no  "), std::string::npos) << line;
            }
        }
    }

    static ic::Image* reference_;
};
ic::Image* WriterScreenFonts::reference_ = nullptr;

// Scrivla's order: the writer prepared before any page is drawn.
TEST_F(WriterScreenFonts, TheWriterPreparedFirstChangesNoPageImageAndItsExportHasText) {
    ASSERT_GT(ic::ink_coverage(*reference_), 0.001);
    const std::string folder = run_child("wses");
    EXPECT_TRUE(same_pixels(read_png(folder + "/1.png"), *reference_)) << "before the export";
    EXPECT_TRUE(same_pixels(read_png(folder + "/2.png"), *reference_)) << "after the export";
    expect_text(folder + "/out.pdf");
    expect_embedded_fonts(folder + "/out.pdf");
}

// Fonts the screen loaded before the writer was prepared and before its
// first export are written as text all the same; the writer's prolog still
// loads after the page's Type 1 fonts put their own internaldict procedure
// into userdict.
TEST_F(WriterScreenFonts, FontsTheScreenLoadedFirstAreWrittenAsText) {
    const std::string folder = run_child("swes");
    EXPECT_TRUE(same_pixels(read_png(folder + "/2.png"), *reference_)) << "after the export";
    expect_text(folder + "/out.pdf");
    expect_embedded_fonts(folder + "/out.pdf");
}

// dvips | gs at the same resolution on the same paper, outlines aliased
// as the screen draws them.
ic::Image dvips_gs() {
    const std::string ps = home() + "/dvips.ps", ppm = home() + "/gs.ppm";
    const std::string dpi = std::to_string(DPI);
    EXPECT_EQ(run({"dvips", "-q", "-D", dpi, "-t", "letter", "-pp", "1", "-o", ps, "sample2e.dvi"}).exit_code, 0);
    const Result r = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dTextAlphaBits=1",
                          "-dGraphicsAlphaBits=1", "-r" + dpi, "-g" + std::to_string(DPI * 17 / 2) + "x" +
                          std::to_string(DPI * 11), "-dFIXEDMEDIA", "-sOutputFile=" + ppm, ps});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_ppm(ppm, &image, &error)) << error;
    return image;
}

TEST_F(WriterScreenFonts, ASavedPageImageMatchesDvipsAndGhostscript) {
    const ic::Image reference = dvips_gs();
    ASSERT_EQ(reference_->width, reference.width);
    ASSERT_EQ(reference_->height, reference.height);
    const double ink = ic::ink_coverage(reference, 250);
    ASSERT_GT(ink, 0);
    EXPECT_NEAR(ic::ink_coverage(*reference_, 250), ink, ink * 0.1);
    const ic::MatchResult m = ic::match_images(*reference_, reference);
    EXPECT_LE(m.mismatch_fraction(), 0.005) << m.mismatched << " pixels differ";
    if (m.mismatched > 0) {
        std::string error;
        ic::write_png(home() + "/saved-page.diff.png", m.diff, &error);
    }
}

// The cropped image is the box of the whole page's non-white pixels.
TEST_F(WriterScreenFonts, ACroppedPageImageIsThePagesInkBox) {
    const ic::Image& page = *reference_;
    int left = page.width, top = page.height, right = 0, bottom = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const ic::Rgb p = page.at(x, y);
            if (p.r == 255 && p.g == 255 && p.b == 255) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    ASSERT_LT(left, right);
    const ic::Image cropped = read_png(home() + "/sc/2.png");
    ASSERT_EQ(cropped.width, right - left);
    ASSERT_EQ(cropped.height, bottom - top);
    for (int y = 0; y < cropped.height; ++y)
        for (int x = 0; x < cropped.width; ++x) {
            const ic::Rgb p = cropped.at(x, y), q = page.at(x + left, y + top);
            ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << x << "," << y;
        }
}

// A page image saved onto a full disk: the save fails, says why in the
// message ring (a full disk as "disk full"; the failed step shows the
// ring's newest lines) and leaves the older image.
TEST(SavedPageImage, OntoAFullDiskSaysDiskFullAndKeepsTheOlderImage) {
    const std::string full = home() + "/f";
    const std::map<std::string, std::string> older{{"1.png", "the older image\n"}};
    pellix::platform::ProcessOptions options;
    options.working_dir = home();
    options.extra_env = {std::string(kScenario) + "=s:" + full};
    std::string why;
    const auto run = pellix::testing::Run_On_A_Full_Disk(full, older, 0, {self_path()}, options, &why);
    if (!run) GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 3) << run->output;  // the step failed
    // The path follows, as much of it as the message's 100 bytes hold.
    EXPECT_NE(run->output.find("ERROR: Can't write the page image, disk full (No space left on device): /"),
              std::string::npos)
        << run->output;
    EXPECT_EQ(run->after, older);
}

}  // namespace
