// The first open of a document whose bitmap fonts are not made yet: the
// page shows at once with the glyphs there are; then, while TeX Live's
// mktexpk makes the missing font for the screen's resolution, the status
// bar says which font and at what resolution; then the page shows again
// with the font's glyphs, and the notice goes. In Sevok opening the DVI
// file, and in Scrivla typesetting the source (where the engine's own
// notifier tells it). The program gets a TEXMFVAR of its own that starts
// empty, so mktexpk really runs; \textbullet comes from tcrm1000, which TeX
// Live has only as bitmaps made on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <regex>
#include <string>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "build_paths.h"

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string root() { return std::getenv("PELLIX_TEST_ROOT"); }

// bullet.tex, and bullet.dvi made from it; the path of the one named.
std::string bullet_document(const std::string& name) {
    Write_File(root() + "/bullet.tex",
               "\\documentclass{article}\\pagestyle{empty}\\begin{document}"
               "Text and \\textbullet\\end{document}\n");
    pellix::platform::ProcessOptions options;
    options.working_dir = root();
    const auto made = pellix::platform::run_command({"latex", "-interaction=nonstopmode", "bullet.tex"},
                                                    std::chrono::seconds(120), options);
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return root() + "/" + name;
}

struct Opening {
    const char* program;  // under the build folder
    const char* document;
};

void PrintTo(const Opening& o, std::ostream* out) { *out << o.program; }

class FontMakingOnFirstOpen : public ::testing::TestWithParam<Opening> {};

std::string shown_texts(AuthorSession& viewer) {
    std::string texts;
    for (const StatusShown& shown : viewer.paints().statuses()) texts += "[" + shown.text + "]\n";
    return texts;
}

TEST_P(FontMakingOnFirstOpen, ThePageShowsAndTheStatusBarNamesTheFontAndResolutionWhileTheyAreMade) {
    if (pellix::platform::run_command({"kpsewhich", "--version"}, std::chrono::seconds(30)).exit_code != 0)
        GTEST_SKIP() << "TeX Live is not installed";
    const std::string document = bullet_document(GetParam().document);
    const std::string texmf_var = root() + "/texmf-var";
    std::filesystem::create_directories(texmf_var);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/" + GetParam().program, document,
                         {"TEXMFVAR=" + texmf_var, "PATH=" + std::string(MAKLET_DIR) + ":" + path});
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    // The first paint that showed the page (Scrivla paints its pane
    // before the engine made the page).
    PagesShown first;
    for (const PagesShown& shown : viewer.paints().pages())
        if (first.at == 0 && shown.page_x1 > 0) first = shown;

    // The notice, painted after the page first showed.
    const std::regex notice("making font tcrm1000 at ([0-9]+) dpi");
    std::string dpi;
    int64_t noticed = 0;
    EXPECT_TRUE(viewer.paints().wait(120000, [&] {
        for (const StatusShown& shown : viewer.paints().statuses()) {
            std::smatch match;
            if (std::regex_match(shown.text, match, notice)) {
                dpi = match[1];
                noticed = shown.at;
                return true;
            }
        }
        return false;
    })) << "no notice; the bar showed:\n" << shown_texts(viewer);
    EXPECT_GT(noticed, first.at) << "the page waited for the font";

    // The page again, with the bullet, after the notice; the font made at
    // the resolution the notice named.
    EXPECT_TRUE(viewer.paints().wait(120000, [&] {
        const PagesShown& last = viewer.paints().pages().back();
        return last.at > noticed && last.hash != first.hash;
    })) << "the page was not drawn again with the font";
    bool made = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(texmf_var))
        made = made || entry.path().filename() == "tcrm1000." + dpi + "pk";
    EXPECT_TRUE(made) << "the notice named a font mktexpk did not make";

    // Then the notice goes.
    EXPECT_TRUE(viewer.paints().wait(120000, [&] {
        const std::vector<StatusShown>& shown = viewer.paints().statuses();
        return shown.back().at > noticed && shown.back().text.rfind("making", 0) != 0;
    })) << "the notice stayed; the bar showed:\n" << shown_texts(viewer);
}

INSTANTIATE_TEST_SUITE_P(Programs, FontMakingOnFirstOpen,
                         ::testing::Values(Opening{"apps/sevok/sevok", "bullet.dvi"},
                                           Opening{"shell/scrivla", "bullet.tex"}));

}  // namespace
