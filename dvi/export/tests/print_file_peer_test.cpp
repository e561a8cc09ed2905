// Printing a document through the printer device into the file backend
// (PELLIX_PRINT_FILE): the pages of a document latex made, on the paper
// asked for, checked with qpdf and poppler's tools; page 1 against the
// screen's renderer (dvirender); the mirrored and the negative print
// against the plain one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/export/export_job.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/preview_state.h"
#include "dvi/tests/peer_support.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/report.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/print_backend.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/win32_printer.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "tools/psrender/render_support.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace {

constexpr int DPI = 100;

std::string home() { return std::getenv("HOME"); }

struct Result {
    int exit_code;
    std::string output;
};

Result run(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), options);
    return {r.exit_code, r.output};
}

ic::Image read_png(const std::string& path) {
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(path, &image, &error)) << error;
    return image;
}

// Page (1-based) of a PDF at DPI.
ic::Image pdf_page(const std::string& pdf, int page) {
    const std::string stem = pdf + "-p" + std::to_string(page);
    const Result r = run({"pdftoppm", "-r", std::to_string(DPI), "-f", std::to_string(page), "-l",
                       std::to_string(page), "-png", "-singlefile", pdf, stem});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return read_png(stem + ".png");
}

std::string dvi_path;

class PrintEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
        pellix::testing::Write_User_Texmf_Ini(pellix::testing::kBuildMadeBitmapFonts);
        ASSERT_TRUE(Typeset_Sample2e(home())) << "sample2e.tex typeset by latex";
        dvi_path = home() + "/sample2e.dvi";

        PS_SetMessageHook(Render_Messages);
        PS_SetFileSearch(Render_KernelFiles);
        static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
        ASSERT_EQ(PS_Init("print_file_peer_tests", families, 0), 1);
        Win32_Install();
        DVI_Use_Lokadis_Fonts();
        Init_Special_Table();
        LKDFind("!MakeAlways");
        Preview.document = Open_DVI_Document(dvi_path, nullptr);
        ASSERT_NE(Preview.document, nullptr);
        Preview.page_pt = SlidePageSize{612, 792};
        Preview.slide.scale = 2;
        Preview.slide.zoom = 1;
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new PrintEnvironment);

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("PELLIX_PRINT_PAGES");
        setenv("PELLIX_PRINT_PAPER", "letter", 1);
        Win32_Settings.Print_Mirror = Win32_Settings.Print_Negative = Win32_Settings.Print_via_Bitmap = 0;
    }
    void TearDown() override {
        unsetenv("PELLIX_PRINT_FILE");
        set_installation_paper("");
    }

    // Gives the TeX installation the paper of `entry` (none: this
    // machine's own), for this process and the programs it starts.
    static void set_installation_paper(const std::string& entry) {
        pellix::testing::Write_User_Texmf_Ini(pellix::testing::kBuildMadeBitmapFonts + entry);
        LKDFind("!Finish");
    }

    // Print_Document into the file; true when the job ended normally.
    static bool print(const std::string& file) {
        setenv("PELLIX_PRINT_FILE", file.c_str(), 1);
        return Print_Document(0) == 1;
    }
    static std::string info(const std::string& pdf) { return run({"pdfinfo", pdf}).output; }
    static int pages(const std::string& pdf) {
        const std::string text = info(pdf);
        const size_t at = text.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
    }
};

// Without a paper chosen the job is on the TeX installation's paper, as
// dvips and dvipdfmx print a document.
TEST_F(PrintToFile, WithoutAChosenPaperTheInstallationsPaper) {
    unsetenv("PELLIX_PRINT_PAPER");
    set_installation_paper(pellix::testing::Installation_Paper_Entry("a5", "148mm", "210mm"));
    const std::string pdf = home() + "/print-installation.pdf";
    ASSERT_TRUE(print(pdf));
    const std::string text = info(pdf);
    EXPECT_NE(text.find("419.528 x 595.276 pts"), std::string::npos) << text;
}

TEST_F(PrintToFile, EveryPageOnTheChosenPaperInAPdfThatQpdfAccepts) {
    for (const auto& [paper, size] : {std::pair{"letter", "612 x 792 pts"}, {"a4", "595.276 x 841.89 pts"}}) {
        SCOPED_TRACE(paper);
        setenv("PELLIX_PRINT_PAPER", paper, 1);
        const std::string pdf = home() + "/print-" + paper + ".pdf";
        ASSERT_TRUE(print(pdf));
        const Result check = run({"qpdf", "--check", pdf});
        EXPECT_EQ(check.exit_code, 0) << check.output;
        const std::string text = info(pdf);
        EXPECT_EQ(pages(pdf), 3) << text;
        EXPECT_NE(text.find(size), std::string::npos) << text;
        // Outline glyphs go to the printer as outlines, not as a small
        // image each (some 3,500 of them): only bitmap fonts' glyphs are
        // images.
        const Result images = run({"pdfimages", "-list", pdf});
        EXPECT_LT(std::count(images.output.begin(), images.output.end(), '\n'), 50) << images.output;
    }
}

TEST_F(PrintToFile, PageOneLooksAsTheScreenDrawsIt) {
    // No paper chosen: the installation's, the page dvirender draws too
    // (US Letter, whose pixels pdftoppm and dvirender round alike).
    unsetenv("PELLIX_PRINT_PAPER");
    set_installation_paper(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
    const std::string pdf = home() + "/print-screen.pdf";
    ASSERT_TRUE(print(pdf));
    const ic::Image printed = pdf_page(pdf, 1);
    const std::string png = home() + "/screen-1.png";
    const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "1", "-o", png, dvi_path});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const ic::Image screen = read_png(png);
    ASSERT_EQ(printed.width, screen.width);
    ASSERT_EQ(printed.height, screen.height);
    // The print's glyphs are outlines that pdftoppm smooths, the screen's
    // bitmaps: the print is lighter, the text in the same places.
    const double ink = ic::ink_coverage(screen);
    ASSERT_GT(ink, 0.001);
    EXPECT_NEAR(ic::ink_coverage(printed), ink, 0.35 * ink);
    EXPECT_LE(ic::max_block_mean_difference(printed, screen, 20), 40.0);
}

TEST_F(PrintToFile, TheRangeTakesOnlyItsPagesAndAPostScriptFileIsPostScript) {
    setenv("PELLIX_PRINT_PAGES", "2-3", 1);
    const std::string pdf = home() + "/print-range.pdf";
    ASSERT_TRUE(print(pdf));
    EXPECT_EQ(pages(pdf), 2);

    unsetenv("PELLIX_PRINT_PAGES");
    const std::string ps = home() + "/print.ps";
    ASSERT_TRUE(print(ps));
    std::ifstream in(ps);
    std::string first, line;
    std::getline(in, first);
    int pages = 0;
    while (std::getline(in, line)) pages += line.rfind("%%Page:", 0) == 0;
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(first.rfind("%!PS", 0), 0u) << first;
}

TEST_F(PrintToFile, MirrorAndNegativeFlipAndInvertThePage) {
    const std::string plain_pdf = home() + "/print-plain.pdf";
    ASSERT_TRUE(print(plain_pdf));
    const ic::Image plain = pdf_page(plain_pdf, 1);

    Win32_Settings.Print_Mirror = 1;
    const std::string mirror_pdf = home() + "/print-mirror.pdf";
    ASSERT_TRUE(print(mirror_pdf));
    const ic::Image mirrored = pdf_page(mirror_pdf, 1);
    ic::Image flipped(plain.width, plain.height);
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) flipped.at(x, y) = plain.at(plain.width - 1 - x, y);
    EXPECT_LE(ic::max_block_mean_difference(mirrored, flipped, 20), 40.0);
    EXPECT_GT(ic::max_block_mean_difference(mirrored, plain, 20), 40.0);

    Win32_Settings.Print_Mirror = 0;
    Win32_Settings.Print_Negative = 1;
    const std::string negative_pdf = home() + "/print-negative.pdf";
    ASSERT_TRUE(print(negative_pdf));
    const ic::Image negative = pdf_page(negative_pdf, 1);
    ic::Image inverted(plain.width, plain.height);
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const ic::Rgb p = plain.at(x, y);
            inverted.at(x, y) = ic::Rgb{static_cast<uint8_t>(255 - p.r), static_cast<uint8_t>(255 - p.g),
                                        static_cast<uint8_t>(255 - p.b)};
        }
    EXPECT_LE(ic::max_block_mean_difference(negative, inverted, 20), 40.0);
    EXPECT_GT(ic::ink_coverage(negative), 0.9);
}

// What the printer device reports while it prints.
std::vector<std::string> reports;
int record_report(const char* text, const char* suffix) {
    reports.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

bool reported(const std::string& line) { return std::find(reports.begin(), reports.end(), line) != reports.end(); }

// A printer that cannot reach the paper's edges starts its page at the
// printing offset: the page is still laid out on the paper, drawn
// straight or through the bitmap, and the paper and offset are logged.
TEST_F(PrintToFile, ThePrintingOffsetKeepsThePageInPlaceOnThePaper) {
    const std::string plain_pdf = home() + "/print-no-offset.pdf";
    ASSERT_TRUE(print(plain_pdf));
    const ic::Image plain = pdf_page(plain_pdf, 1);
    setenv("PELLIX_PRINT_OFFSET", "10,15", 1);
    const GraphicsReportSink before = Graphics_SetReportSink(record_report);
    for (int via_bitmap : {0, 1}) {
        SCOPED_TRACE(via_bitmap);
        Win32_Settings.Print_via_Bitmap = via_bitmap;
        reports.clear();
        const std::string pdf = home() + "/print-offset-" + std::to_string(via_bitmap) + ".pdf";
        ASSERT_TRUE(print(pdf));
        EXPECT_TRUE(reported("Size of page (in millimeters): 216x279"));
        EXPECT_TRUE(reported("Printing Offset: 118x177"));  // 10 and 15 mm at 300 pixels per inch
        const ic::Image offset = pdf_page(pdf, 1);
        ASSERT_EQ(offset.width, plain.width);
        // The part the printer reaches is the plain page; the margin the
        // offset leaves stays white.
        EXPECT_LE(ic::max_block_mean_difference(offset, plain, 20), 40.0);
    }
    Graphics_SetReportSink(before);
    unsetenv("PELLIX_PRINT_OFFSET");
    setenv("PELLIX_PRINT_OFFSET", "ten", 1);
    EXPECT_FALSE(print(home() + "/print-bad-offset.pdf"));
    unsetenv("PELLIX_PRINT_OFFSET");
}

// A printer page starts in the colours the job gives it (the preview's
// text colours), black on white until then.
TEST_F(PrintToFile, APrinterPageStartsInTheColoursItIsGiven) {
    setenv("PELLIX_PRINT_FILE", (home() + "/print-colours.pdf").c_str(), 1);
    ASSERT_NE(Driver_SelectByName("Printer"), nullptr);
    const struct {
        pellix::gdi::ColorRef text, background;
    } table[] = {{pellix::gdi::rgb(0, 0, 0), pellix::gdi::rgb(255, 255, 255)},
                 {pellix::gdi::rgb(200, 0, 0), pellix::gdi::rgb(255, 255, 0)}};
    for (const auto& row : table) {
        Win32_SetPrintColours(row.text, row.background);
        ASSERT_EQ(Win32_StartDoc("colours", 1), 1);
        ASSERT_EQ(Win32_PrinterBeginPage(), 1);
        ASSERT_NE(Win32_Context(), nullptr);
        EXPECT_EQ(pellix::gdi::GetTextColor(*Win32_Context()), row.text);
        EXPECT_EQ(pellix::gdi::GetBkColor(*Win32_Context()), row.background);
        EXPECT_EQ(Win32_PrinterEndPage(), 1);
        EXPECT_EQ(Win32_EndDoc(), 1);
    }
}

// A page the printer cannot start or end stops the job with one box that
// says why: the pages after it are not tried (an out-of-paper printer
// would otherwise give a box for every page left).
TEST_F(PrintToFile, APageThePrinterRefusesEndsTheJobWithOneBox) {
    ASSERT_GE(Preview.document->page_count, 3);
    // Pages the printer was asked to begin.
    static int begun = 0;
    // Refuses the second page, at its start or at its end.
    class Refusing : public pellix::gdi::PrintBackend {
    public:
        explicit Refusing(bool at_start) : at_start_(at_start) {}
        bool start(const std::string&, const pellix::gdi::PrintOffer&, pellix::gdi::PrintChoice* choice,
                   std::string*) override {
            *choice = pellix::gdi::PrintChoice{};
            return true;
        }
        bool begin_page(pellix::gdi::PrinterPage* page, std::string* error) override {
            ++begun;
            if (at_start_ && begun == 2) return *error = "out of paper", false;
            if (!surface_) {
                surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
                cr_ = cairo_create(surface_);
            }
            *page = pellix::gdi::PrinterPage{cr_, 100, 100, 10};
            return true;
        }
        bool end_page(std::string* error) override {
            if (!at_start_ && begun == 2) return *error = "paper jam", false;
            return true;
        }
        bool end(std::string*) override { return true; }
        bool setup(std::string*) override { return true; }
        ~Refusing() override {
            if (cr_) cairo_destroy(cr_);
            if (surface_) cairo_surface_destroy(surface_);
        }

    private:
        bool at_start_;
        cairo_surface_t* surface_ = nullptr;
        cairo_t* cr_ = nullptr;
    };
    static std::vector<std::string> boxes;
    Export_Hooks.message_box = [](const char* text, const char* caption) {
        boxes.push_back(std::string(caption) + ": " + text);
    };
    for (const auto& [at_start, box] : {std::pair{true, "ERROR: Can't Start Page: out of paper"},
                                        {false, "ERROR: Can't End Page: paper jam"}}) {
        SCOPED_TRACE(box);
        boxes.clear();
        begun = 0;
        pellix::gdi::Print_SetBackend(std::make_unique<Refusing>(at_start));
        Print_Document(0);
        EXPECT_EQ(boxes, std::vector<std::string>{box});
        EXPECT_EQ(begun, 2) << "pages tried after the refused one";
        EXPECT_FALSE(Export_Running());
    }
    pellix::gdi::Print_SetBackend(nullptr);
    Export_Hooks.message_box = nullptr;
}

TEST_F(PrintToFile, AFileThatCannotBeWrittenEndsTheJobWithAnError) {
    EXPECT_FALSE(print(home() + "/no/such/folder/x.pdf"));
    EXPECT_FALSE(print(home() + "/print.txt"));
    setenv("PELLIX_PRINT_PAPER", "napkin", 1);
    EXPECT_FALSE(print(home() + "/napkin.pdf"));
    EXPECT_FALSE(Export_Running());
}

}  // namespace
