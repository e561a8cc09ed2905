// Dashes of the extended pen against ghostscript: the same horizontal line
// drawn by gs and by the device context must switch between ink and paper
// at the same places, within one pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"
#include "tests/image_compare/gs_render.h"

namespace pellix::gdi {
namespace {

namespace fs = std::filesystem;
using image_compare::Image;

// Each case is written out as a small PostScript program for gs and also stroked through an
// extended pen. Both images are reduced to the columns where one row changes colour, and those
// lists are compared in order. The fixture supplies a temporary directory for the program and
// skips the case when gs is absent.
struct DashCase {
    const char* name;
    std::vector<int> dashes;
    // Distance into the pattern at which the line starts: {6, 3} with 3 begins with the last 3
    // units of a dash, then a gap of 3.
    int offset;
    int width;
    unsigned cap;
    // Must name the same cap as `cap`, in setlinecap's numbering: 0 is butt, 2 is projecting
    // square.
    const char* ps_cap;
};

// An odd list swaps dashes and gaps on each repeat, so {2, 4, 7} has a period of 26. Square caps
// on a pen 2 wide add 1 at each end, narrowing gaps of 8 to 6.
const DashCase kDashCases[] = {
    {"six_three_offset_three", {6, 3}, 3, 2, PS_ENDCAP_FLAT, "0"},
    {"six_three_no_offset", {6, 3}, 0, 2, PS_ENDCAP_FLAT, "0"},
    {"odd_pattern_offset_five", {2, 4, 7}, 5, 2, PS_ENDCAP_FLAT, "0"},
    {"square_caps_offset_one", {4, 8}, 1, 2, PS_ENDCAP_SQUARE, "2"},
};

void PrintTo(const DashCase& c, std::ostream* os) { *os << c.name; }

// The line at y = 20 is 2 wide and covers rows 19 and 20, so row 20 runs through its ink.
constexpr int kWidth = 220, kHeight = 40, kRow = 20;

// Columns where the row changes between ink and paper.
std::vector<int> transitions(const Image& image, int y) {
    std::vector<int> out;
    for (int x = 1; x < image.width; ++x)
        if (testing::is_ink(image, x, y) != testing::is_ink(image, x - 1, y)) out.push_back(x);
    return out;
}

class DashPeer : public ::testing::TestWithParam<DashCase> {
protected:
    void SetUp() override {
        if (!image_compare::gs_available()) GTEST_SKIP() << "gs is not installed";
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/gdi-dash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The directory is still empty here after a skip, as TearDown runs even then.
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_P(DashPeer, OnOffRunsMatchGhostscript) {
    const DashCase& c = GetParam();
    std::ostringstream dash_array;
    for (int d : c.dashes) dash_array << d << ' ';
    fs::path ps = dir_ / "dash.ps";
    // The temporary stream closes at the end of the statement, so the file is complete before gs
    // reads it.
    std::ofstream(ps) << "%!PS\n0 setgray " << c.width << " setlinewidth " << c.ps_cap
                      << " setlinecap [" << dash_array.str() << "] " << c.offset
                      << " setdash\n10 20 moveto 200 20 lineto stroke showpage\n";
    Image reference;
    std::string error;
    ASSERT_TRUE(image_compare::gs_render(ps.string(), 72, kWidth, kHeight, &reference, &error))
        << error;

    // Logical units are PostScript points at 72 dpi, y up from the bottom.
    auto dc = DeviceContext::create_image(kWidth, kHeight, 72);
    // The mode comes first because the extents are ignored in fixed-scale modes. The result is
    // device y = 40 - y.
    SetMapMode(*dc, MM_ANISOTROPIC);
    SetWindowExtEx(*dc, 1, -1);
    SetViewportExtEx(*dc, 1, 1);
    SetViewportOrgEx(*dc, 0, kHeight);
    auto pen = ExtCreatePen(PS_GEOMETRIC | c.cap | PS_USERSTYLE, c.width, rgb(0, 0, 0),
                            static_cast<int>(c.dashes.size()), c.dashes.data(), c.offset);
    ASSERT_TRUE(pen.has_value());
    SelectPen(*dc, *pen);
    BeginPath(*dc);
    MoveToEx(*dc, 10, 20);
    LineTo(*dc, 200, 20);
    EndPath(*dc);
    ASSERT_TRUE(StrokePath(*dc));
    Image ours = testing::surface_image(*dc);

    std::vector<int> expected = transitions(reference, kRow);
    std::vector<int> got = transitions(ours, kRow);
    // Two blank rows would otherwise agree with no transitions at all.
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - expected[i]), 1) << "transition " << i;
}

INSTANTIATE_TEST_SUITE_P(Patterns, DashPeer, ::testing::ValuesIn(kDashCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellix::gdi
