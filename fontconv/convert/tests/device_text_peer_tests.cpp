// Converted TeX fonts drawn as device text by the Windows-style driver:
// the same words shown once as the Type 1 outlines and once through a
// kind-2 font record over the installed TrueType conversion must cover
// the same pixels, so the driver places the glyphs where the show engine
// puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "fontconv/convert/tests/convert_kernel.h"
#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_text.h"
#include "graphics/gstate.h"
#include "graphics/show.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "tests/image_compare/compare.h"

using namespace converttest;
namespace gdi = pellix::gdi;
namespace ic = pellix::image_compare;

namespace {

constexpr int WIDTH = 420, HEIGHT = 160;  // pixels and points: one point per pixel
constexpr float K = 1000.0f / 72.0f;      // device units per point

// The outline font as Ref, and a device font Dev over the converted file
// with the outline font's widths as its Metrics.
const char* kFonts = R"(
/Ref /CMR10Outlines realfont definefont def
/E realfont /Encoding get def
/M 256 dict def
Ref 1000 scalefont setfont
0 1 255 { /c exch def E c get dup /.notdef ne { ( ) dup 0 c put stringwidth pop M 3 1 roll put } { pop } ifelse } for
/Dev << /FontType 1 /FontName /PellixDeviceCMR /FontMatrix [0.001 0 0 0.001 0 0] /Encoding E /Metrics M
        /FontInfo << /FontMatrix [0.001 0 0 0.001 0 0] /TTFFile TTF >> >> def
mark (Pellix Device CMR) 2 Dev makefontID Dev exch /FID exch put
/Dev /PellixDeviceCMR Dev definefont def
)";

class DeviceText : public ConvertKernel {
protected:
    void SetUp() override {
        ConvertKernel::SetUp();
        // The fonts are made once: the interpreter keeps them in userdict
        // from test to test, and a font file loaded again would meet its
        // font defined (and read-only) already.
        static int prepared = 0;  // 1 ready, -1 cmr10 missing
        if (prepared == 0) prepared = PrepareFonts();
        if (prepared < 0) GTEST_SKIP() << "cmr10.pfb not installed";
        ASSERT_EQ(prepared, 1);
        previous_ = Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver);
        Win32_Settings = Win32Settings{};
    }
    // 1 when the fonts are ready, -1 without cmr10, 0 on failure.
    static int PrepareFonts() {
        PSDict* font = LoadRealFont("cmr10.pfb");
        if (!font) return -1;
        PS_def(PS_userdict, PS_intern("realfont", 1), PS_dictobject(font));
        std::string path = ScratchPath("device-cmr10.ttf");
        if (RunPS("/TTF (" + path + ") def /out TTF (w) file def (Pellix Device CMR) 400 0 0 "
                  "realfont /Encoding get out realfont converttoTTF out closefile TTF AddFontResource") != 0 ||
            PS_ocount != 1 || !PS_top().value.word) {
            ADD_FAILURE() << "the converted font was not installed";
            return 0;
        }
        PS_ocount = 0;
        if (RunPS(kFonts) != 0) {
            ADD_FAILURE() << "the fonts were not defined: " << LastErrorName();
            return 0;
        }
        PS_ocount = 0;
        return 1;
    }
    void TearDown() override {
        if (previous_) Driver_Install(DRIVER_SLOT_WIN32, previous_);
        Win32_Attach(nullptr);
        Win32_Settings = Win32Settings{};
        PS_GState.driver = nullptr;
        ConvertKernel::TearDown();
    }
    // Runs the program on a fresh page through the driver and returns the
    // page as an image.
    ic::Image Draw(const std::string& program, bool newFont = true) {
        auto dc = gdi::DeviceContext::create_image(WIDTH, HEIGHT, 72);
        EXPECT_TRUE(dc);
        Win32_SetPage(Win32Page{WIDTH, HEIGHT, WIDTH, HEIGHT});
        EXPECT_EQ(Driver_SelectDisplay(dc.get()), &Win32_Driver);
        EXPECT_EQ(Win32_BeginPage(1, 1, nullptr), 1);
        PS_GState.driver = &Win32_Driver;
        PS_GState.CTM = Matrix{K, 0, 0, K, 0, -HEIGHT * K};
        if (newFont) PS_Graphics.font_changed = true;
        EXPECT_EQ(RunPS(program), 0) << program << ": " << LastErrorName();
        Win32_EndPage();
        PS_GState.driver = nullptr;
        return gdi::testing::surface_image(*dc);
    }
    DeviceDriver* previous_ = nullptr;
};

// Words placed one by one, as a DVI page places them: the device text must
// join them into runs and keep each where the show engine put it.
const char* kWords = "30 110 moveto (Typesetting) show 150 110 moveto (with) show 203 110 moveto (device) show "
                     "290 110 moveto (fonts.) show 30 50 moveto (Quick) show (brown) show 140 50 moveto (fox) show";

TEST_F(DeviceText, DeviceFontCoversTheOutlinesPixels) {
    const struct {
        int mode;
        double worst;  // share of pixels without a partner
    } cases[] = {{1, 0.01}, {2, 0.015}, {0, 0.03}};
    ic::Image outlines = Draw(std::string("Ref 28 scalefont setfont ") + kWords);
    ASSERT_GT(ic::ink_coverage(outlines), 0.02);
    for (const auto& c : cases) {
        Win32_Settings.TextOutMode = c.mode;
        ic::Image device = Draw(std::string("Dev 28 scalefont setfont ") + kWords);
        EXPECT_GT(ic::ink_coverage(device), 0.02) << c.mode;
        ic::MatchResult m = ic::match_images(outlines, device, ic::MatchOptions{2, 96});
        EXPECT_LT(m.mismatch_fraction(), c.worst) << "TextOutMode " << c.mode;
        EXPECT_LT(ic::max_block_mean_difference(outlines, device, 20), 40.0) << "TextOutMode " << c.mode;
    }
}

TEST_F(DeviceText, RotatedScaledAndSlantedTextFollowsTheMatrix) {
    // Graph_NT 0: the context is asked and takes world transforms; -1:
    // rotation by escapement, a slant by the italic flag.
    const struct {
        const char* matrix;
        int graph_nt;
    } cases[] = {
        {"[30 0 0 24 0 0]", 0},
        {"[30 0 0 24 0 0]", -1},
        {"[30 0 8 30 0 0]", 0},      // slanted
        {"[-30 0 0 30 100 0]", 0},  // mirrored
    };
    const char* program = " setfont 200 80 translate 30 rotate 0 0 moveto (Rotated) show 0 -40 moveto (text) show";
    for (const auto& c : cases) {
        Win32_Settings.Graph_NT = c.graph_nt;
        ic::Image outlines = Draw(std::string("Ref ") + c.matrix + " makefont" + program);
        Win32_Settings.Graph_NT = c.graph_nt;
        ic::Image device = Draw(std::string("Dev ") + c.matrix + " makefont" + program);
        ic::MatchResult m = ic::match_images(outlines, device, ic::MatchOptions{2, 96});
        EXPECT_LT(m.mismatch_fraction(), 0.015) << c.matrix << " " << c.graph_nt;
        EXPECT_LT(ic::max_block_mean_difference(outlines, device, 20), 40.0) << c.matrix << " " << c.graph_nt;
    }
}

int RightmostInk(const ic::Image& image) {
    for (int x = image.width - 1; x >= 0; --x)
        for (int y = 0; y < image.height; ++y)
            if (gdi::testing::is_ink(image, x, y)) return x;
    return -1;
}

// The runs the driver draws, from its trace: "XXFlush mode(x0,y0) text".
std::vector<std::string> Runs() {
    std::vector<std::string> runs;
    for (const std::string& line : Messages())
        if (line.rfind("XXFlush ", 0) == 0) runs.push_back(line.substr(8));
    return runs;
}

TEST_F(DeviceText, TheNextPageDrawsWithTheFontItDidNotSelectAgain) {
    // The same font and matrix on the next page: the show engine does not
    // select it again.
    const std::string words = " 30 80 moveto (Page) show";
    ic::Image first = Draw("Dev 28 scalefont setfont" + words);
    ic::Image second = Draw(words, false);
    EXPECT_GT(ic::ink_coverage(first), 0.002);
    EXPECT_LT(ic::match_images(first, second, ic::MatchOptions{1, 32}).mismatch_fraction(), 0.001);
}

TEST_F(DeviceText, StringsOnOneBaselineJoinUntilOneStepsBack) {
    Win32_SetTrace(WIN32_TRACE_TEXT);
    Draw("Dev 20 scalefont setfont 10 100 moveto (ab) show 2 0 rmoveto (cd) show "  // a gap: one run
         "10 100 moveto (ef) show "                                                  // steps back: a new run
         "10 60 moveto (gh) show (ij) show");                                        // another baseline
    Win32_SetTrace(0);
    const float k = 1000.0f / 72.0f;
    auto at = [&](float x, float y) {
        return "(" + std::to_string(int(x * k + 0.5f)) + "," + std::to_string(int((y - HEIGHT) * k + 0.5f)) + ") ";
    };
    EXPECT_EQ(Runs(), (std::vector<std::string>{"1" + at(10, 100) + "abcd", "1" + at(10, 100) + "ef",
                                                "1" + at(10, 60) + "ghij"}));
}

// Deltas and advances of the glyphs of every run, from the trace lines
// "XXFlush-Delta: d(a+g) ...".
struct TracedGlyph {
    int delta;
    double advance, gap;
};
std::vector<TracedGlyph> TracedGlyphs() {
    std::vector<TracedGlyph> glyphs;
    for (const std::string& line : Messages()) {
        if (line.rfind("XXFlush-Delta: ", 0) != 0) continue;
        std::istringstream items(line.substr(15));
        std::string item;
        while (items >> item) {
            TracedGlyph g{};
            if (std::sscanf(item.c_str(), "%d(%lf+%lf)", &g.delta, &g.advance, &g.gap) == 3) glyphs.push_back(g);
        }
    }
    return glyphs;
}

TEST_F(DeviceText, GdiWidthModeLetsTheSpacesAbsorbTheDifference) {
    // One run of two words with a space after the k of Quick.
    auto draw = [&](const char* gap) {
        Win32_Settings.TextOutMode = 2;
        Win32_SetTrace(WIN32_TRACE_TEXT);
        ClearMessages();
        Draw(std::string("Dev 20 scalefont setfont 10 100 moveto (Quick) show ") + gap + " 0 rmoveto (brown) show");
        Win32_SetTrace(0);
        EXPECT_EQ(Runs().size(), 1u) << gap;
        return TracedGlyphs();
    };
    // A space of 6 points: the deltas up to the last glyph add up to the
    // typeset distance.
    std::vector<TracedGlyph> wide = draw("6");
    ASSERT_EQ(wide.size(), 10u);
    double typeset = 0;
    int drawn = 0;
    for (size_t i = 0; i + 1 < wide.size(); ++i) typeset += wide[i].advance, drawn += wide[i].delta;
    EXPECT_NEAR(drawn, typeset, 1.0);
    // A space of less than one unit is added unscaled: the other glyphs
    // keep their GDI widths, the same as in the first run.
    std::vector<TracedGlyph> narrow = draw("0.05");
    ASSERT_EQ(narrow.size(), 10u);
    for (size_t i = 0; i + 1 < narrow.size(); ++i) {
        if (i == 4) continue;
        EXPECT_EQ(narrow[i].delta, wide[i].delta) << i;
    }
    EXPECT_LT(narrow[4].delta, wide[4].delta);
}

TEST_F(DeviceText, TheGlyphAfterTheFirst256StartsTheNextRunInPlace) {
    // 100 glyphs, then 200 more on the same baseline: the run fills up at
    // the 156th glyph of the second string, and the next run must start at
    // that glyph, not at its string's start. About 1.1 points each.
    const std::string program = " 4 scalefont setfont 5 80 moveto (" + std::string(100, 'i') + ") show (" +
                                std::string(200, 'i') + ") show";
    ic::Image outlines = Draw("Ref" + program);
    ic::Image device = Draw("Dev" + program);
    EXPECT_TRUE(MessagesContain("WARNING: XXtextOut flush too long string"));
    EXPECT_GT(RightmostInk(outlines), 300);
    EXPECT_NEAR(RightmostInk(device), RightmostInk(outlines), 2);
}

}  // namespace
