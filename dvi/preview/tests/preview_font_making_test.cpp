// The preview makes the bitmap fonts its screen resolution needs even when
// nobody watches the program's standard error (Scrivla or Sevok started
// from a desktop): \textbullet comes from TS1's tcrm1000, which exists
// only as PK bitmaps made on demand. The test's TEXMFVAR starts empty, so
// no bitmap of it exists at any resolution until the preview draws it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_state.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/tests/peer_support.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/gdi/tests/surface_image.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "ps/dict.h"
#include "ps/opstack.h"
#include "lokadis/lokadis.h"
#include "ps/kernel.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 144;  // the preview's scale 2 at zoom 1

std::string home() { return std::getenv("HOME"); }
std::string texmf_var() { return home() + "/texmf-var"; }

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The bitmap fonts of `font` (tcrm1000) under the test's TEXMFVAR.
std::vector<std::string> font_bitmaps(const std::string& font) {
    std::vector<std::string> found;
    std::error_code error;
    if (!fs::exists(texmf_var(), error)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(texmf_var(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(font + ".", 0) == 0 && name.size() > 2 && name.substr(name.size() - 2) == "pk")
            found.push_back(name);
    }
    return found;
}

ic::Image dvirender_page(const std::string& dvi) {
    const std::string png = home() + "/reference.png";
    const ProgramRun r = Run_Program({DVIRENDER_PATH, "-r", std::to_string(kDpi), "-p", "1", "-o", png, dvi}, home(),
                                     {}, true);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(png, &image, &error)) << error;
    return image;
}

// The interpreter is started once for the tests of the program; the
// preview shows the document's pages at kDpi.
bool start_preview(const std::string& dvi) {
    // dvirender draws the document on US Letter too, whatever paper this
    // machine's TeX has.
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
    static bool started = false;
    if (!started) {
        // Bitmap fonts are made through maklet into the test's own TEXMFVAR.
        const std::string path = std::getenv("PATH");
        setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
        setenv("TEXMFVAR", texmf_var().c_str(), 1);
        // As a program whose standard error nobody reads, whatever this one's is.
        LKDFind("!NoMake");
        DVI_Use_Lokadis_Fonts();
        Init_Special_Table();
        static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
        if (PS_Init("preview_font_making_tests", families, 0) != 1) return false;
        Win32_Install();
        started = true;
    }
    Preview.document = Open_DVI_Document(dvi, nullptr);
    Preview.page_pt = SlidePageSize{612, 792};  // US Letter, as dvirender draws it
    Preview.slide.scale = 2;
    Preview.slide.zoom = 1;
    Update_Slide_Size(&Preview.slide, Preview.page_pt);
    return Preview.document && Preview.slide.page_width == 612 * kDpi / 72;
}

ic::Image preview_page() {
    const auto screen = pellix::gdi::DeviceContext::create_image(Preview.slide.page_width, Preview.slide.page_height);
    EXPECT_TRUE(screen);
    if (!screen) return {};
    EXPECT_EQ(App_Paint(screen.get(), 0, 0, nullptr), 1);
    return pellix::gdi::testing::surface_image(*screen);
}

TEST(PreviewFontMaking, APageNeedingAMissingBitmapFontMakesItAndDrawsItsGlyph) {
    if (!on_path("mktexpk")) GTEST_SKIP() << "TeX Live's mktexpk is not installed";
    ASSERT_TRUE(Run_Latex(home(), "bullet",
                          "\\documentclass{article}\\pagestyle{empty}\\begin{document}"
                          "\\textbullet\\end{document}\n"));
    ASSERT_TRUE(font_bitmaps("tcrm1000").empty());

    ASSERT_TRUE(start_preview(home() + "/bullet.dvi"));
    const ic::Image drawn = preview_page();
    Preview.document = nullptr;

    const std::vector<std::string> made = font_bitmaps("tcrm1000");
    EXPECT_EQ(made, std::vector<std::string>{"tcrm1000." + std::to_string(kDpi) + "pk"});
    const ic::Image reference = dvirender_page(home() + "/bullet.dvi");
    ASSERT_GT(ic::ink_coverage(reference), 0) << "dvirender drew no bullet";
    EXPECT_GT(ic::ink_coverage(drawn), 0) << "the preview drew no bullet";
    const ic::MatchResult match = ic::match_images(drawn, reference);
    EXPECT_EQ(match.mismatched, 0) << "the preview's bullet differs from dvirender's";
}

// While idle the preview loads the fonts of the document's pages ahead,
// one at a time, as a page would: the page then drawn is the same, and
// the interpreter's stacks and graphics state are as they were. A font
// with bitmaps alone is left to its page.
TEST(PreviewFontMaking, FontsLoadedAheadDrawThePageAsItsOwnLoadingWould) {
    if (!on_path("mktexpk")) GTEST_SKIP() << "TeX Live's mktexpk is not installed";
    ASSERT_TRUE(Run_Latex(home(), "ahead",
                          "\\documentclass{article}\\pagestyle{empty}\\begin{document}"
                          "\\textbf{Bold} \\textit{italic} \\texttt{typed} $x^2+\\sum_i y_i$ "
                          "{\\large\\textbullet}\\end{document}\n"));
    ASSERT_TRUE(start_preview(home() + "/ahead.dvi"));
    // Not before the preview has a resolution: a bitmap font made at none
    // would stand for the font on every page.
    Preview.slide.zoom = 0;
    EXPECT_FALSE(Preview_Load_Font_Ahead());
    Preview.slide.zoom = 1;
    const int operands = PS_ocount, dictionaries = PS_dictcount;
    const void* font = PS_GState.font;

    int loaded = 0;
    while (Preview_Load_Font_Ahead() && loaded < 100) ++loaded;
    EXPECT_GE(loaded, 5) << "bold, italic, typewriter, math italic and symbols at least";
    EXPECT_LT(loaded, 100) << "the loading ahead ends";
    EXPECT_EQ(Next_Untried_DVI_Font(Preview.document), nullptr);
    EXPECT_EQ(PS_ocount, operands);
    EXPECT_EQ(PS_dictcount, dictionaries);
    EXPECT_EQ(PS_GState.font, font);
    // A font without outlines waits for its page: making its bitmaps
    // takes a second in which nothing paints.
    EXPECT_TRUE(font_bitmaps("tcrm1200").empty());

    const ic::Image drawn = preview_page();
    Preview.document = nullptr;
    const ic::Image reference = dvirender_page(home() + "/ahead.dvi");
    ASSERT_GT(ic::ink_coverage(drawn), 0);
    const ic::MatchResult match = ic::match_images(drawn, reference);
    EXPECT_EQ(match.mismatched, 0) << "fonts loaded ahead drew the page otherwise";
}

}  // namespace
