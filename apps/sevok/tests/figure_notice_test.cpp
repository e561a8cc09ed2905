// A figure the viewer does not draw is said under the page, with what the
// author can do about it: a PNG through graphicx's dvipdfmx option writes
// the form only dvipdfmx draws. A figure that was missing when its page was
// drawn shows after Reload once it is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/sevok/tests/viewer_fixture.h"
#include "shell/script_events.h"
#include "shell/status_bar.h"
#include "tests/program_kit/message_ring.h"

namespace {

using namespace sevok_test;
using pellix::testing::Posted;
using pellix::testing::Recent_Messages;

TEST(SevokFigures, APngThroughTheDvipdfmxOptionIsSaidUnderThePage) {
    const std::string folder = Home() + "/dvipdfmx-png";
    std::filesystem::create_directories(folder);
    const std::string png = TexLiveSource("example-image-a.png");
    ASSERT_FALSE(png.empty()) << "example-image-a.png is not installed";
    std::ofstream(folder + "/figure.png", std::ios::binary) << png;
    const std::string dvi = Typeset(folder, "figure",
                                    "\\documentclass{article}\\usepackage[dvipdfmx]{graphicx}\\begin{document}\n"
                                    "Before \\includegraphics[width=2cm]{figure.png} after.\n\\end{document}\n",
                                    "latex");
    ASSERT_TRUE(std::filesystem::exists(dvi));
    SetScriptStatusText(305, "");
    ASSERT_EQ(ReceiveCommandLine(dvi.c_str()), 0);
    WindowPixels();
    const std::string said =
        "Figure figure.png not drawn: load graphicx with the dvips option, or use EPS (pdf:image is dvipdfmx's).";
    EXPECT_EQ(StatusField(305), said);
    EXPECT_TRUE(Posted("WARNING: Figure figure.png not drawn")) << Recent_Messages(20);
}

// Pixels of the window that are far from white: ink.
int ink(const pellix::image_compare::Image& image) {
    int dark = 0;
    for (const auto& p : image.pixels)
        if (p.r + p.g + p.b < 3 * 160) ++dark;
    return dark;
}

TEST(SevokFigures, AFigureMissingAtTheFirstDrawShowsAfterReload) {
    const std::string folder = Home() + "/later-figure";
    std::filesystem::create_directories(folder);
    // The bounding box given: latex does not read the figure.
    const std::string dvi = Typeset(folder, "later",
                                    "\\documentclass{article}\\usepackage[dvips]{graphicx}\\pagestyle{empty}"
                                    "\\begin{document}\n\\includegraphics[bb=0 0 320 240,width=10cm]{later.eps}\n"
                                    "\\end{document}\n",
                                    "latex");
    ASSERT_TRUE(std::filesystem::exists(dvi));
    ASSERT_EQ(ReceiveCommandLine(dvi.c_str()), 0);
    const int without = ink(WindowPixels());
    EXPECT_TRUE(Posted("/later.eps is not there")) << Recent_Messages(20);
    EXPECT_NE(StatusField(305).find("later.eps is not there"), std::string::npos) << StatusField(305);

    const std::string eps = TexLiveSource("example-image-a.eps");
    ASSERT_FALSE(eps.empty()) << "example-image-a.eps is not installed";
    std::ofstream(folder + "/later.eps", std::ios::binary) << eps;
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 102), 0);
    const int with = ink(WindowPixels());
    EXPECT_GT(with, without + 1000) << "the figure is not drawn after Reload";
}

}  // namespace
