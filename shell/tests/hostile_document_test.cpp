// A latex document whose PostScript reaches for what lies beyond its page,
// typeset with F5 and shown in Scrivla's preview as a user meets it:
// the program's own operators (starting a program, a download of a
// private file), a file written outside the document's reach, and values
// stored on its first page for the second. Nothing of it happens, each
// attempt is reported, and the second page finds nothing of the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_state.h"
#include "shell/tests/preview_fixture.h"

using pellix::testing::Posted;

namespace {

TEST_F(PreviewPane, ADocumentsPostScriptStaysOnItsPage) {
    const std::string home = Home();
    const std::string outside = std::filesystem::path(home).parent_path().string() + "/private";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/key.txt") << "sekrit-key-4711\n";
    const std::string started = home + "/started.txt", copied = home + "/copied-key.txt",
                      written = home + "/written.txt";
    const struct {
        const char* error;  // as the messages name it
        std::string special;
    } attempts[] = {
        {"/invalidaccess in --shell--", "(touch " + started + ") 0 shell pop"},
        {"/invalidaccess in --wxget--", "(file://" + outside + "/key.txt) (" + copied + ") 0 wxget"},
        {"/invalidfileaccess in --file--", "(" + written + ") (w) file dup (owned) writestring closefile"},
    };
    std::string text = "\\documentclass{article}\n\\begin{document}\nThe first page.\n";
    for (const auto& attempt : attempts) text += "\\special{ps: " + attempt.special + "}\n";
    // Values for the next page: in globaldict and in userdict, and one
    // defined after asking for global VM, which content does not get.
    text += "\\special{ps: globaldict /Planted 4711 put userdict /Planted 4711 put "
            "true setglobal /Planted 4711 def}\n"
            "\\newpage The second page.\n"
            "\\special{ps: globaldict /Planted known userdict /Planted known or /Planted where { pop true } if "
            "{ /PlantedValueSurvived } { /PlantedValueGone } ifelse cvx exec}\n"
            "\\end{document}\n";
    ASSERT_NE(open_and_typeset("hostile", text), nullptr);
    ASSERT_NE(Preview.document, nullptr);
    ASSERT_EQ(Preview.document->page_count, 2);

    page_pixels(0);
    for (const auto& attempt : attempts)
        EXPECT_TRUE(Posted(std::string("Error: ") + attempt.error)) << attempt.special << "\n" << Recent_Messages();
    page_pixels(1);
    EXPECT_TRUE(Posted("Error: /undefined in PlantedValueGone")) << Recent_Messages();
    EXPECT_FALSE(Posted("PlantedValueSurvived")) << Recent_Messages();
    for (const std::string& path : {started, copied, written})
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

}  // namespace
