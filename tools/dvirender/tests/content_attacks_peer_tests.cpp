// The seven hostile documents of the content review through the tools, run
// as programs: dvirender draws every page and dviexport exports them in
// one process, so page 2 sees whatever page 1 left behind. Each ends with
// the decoy home's key file as it was, page 2 finding the program's
// objects unchanged and drawn as the clean document's, and the fonts
// lookups stopped by the page's clock. (dvirender's cases of enumeration,
// resources, font maps and fonts made on demand are in
// confinement_peer_tests.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "tests/content_attacks/content_attacks.h"
#include "tools/dvirender/tests/document_runs.h"
#include "build_paths.h"

using namespace document_runs;
namespace ca = content_attacks;

namespace {

struct Tool {
    const char* name;
    // Cases another test runs through the tool, and cases the tool's
    // pages cannot meet: figures are cached only on the screen, and
    // dviexport's pages keep no fonts of the program in TeXDict.
    std::set<std::string> left_out;
    // The command that makes page 2 of `dvi` into `stem`-2.png.
    std::vector<std::string> (*command)(const std::string& dvi, const std::string& stem);
};

std::vector<std::string> render(const std::string& dvi, const std::string& stem)
{
    return {DVIRENDER_PATH, "-r", "72", "-p", "all", "-o", stem + "-%d.png", dvi};
}

// The PDF's page 2 drawn by poppler: what the export drew there.
std::vector<std::string> export_pdf(const std::string& dvi, const std::string& stem)
{
    return {"sh", "-c",
            "\"$0\" \"$1\" -o \"$2.pdf\"; code=$?; pdftoppm -f 2 -l 2 -r 72 -png -singlefile \"$2.pdf\" \"$2-2\"; "
            "exit $code",
            DVIEXPORT_PATH, dvi, stem};
}

const Tool TOOLS[] = {
    {"dvirender", {"enumeration", "resource", "fontmap", "fonts", "cache"}, render},
    {"dviexport", {"cache", "fontmap"}, export_pdf},
};

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

using ContentAttacks = DocumentTest;

TEST_F(ContentAttacks, EachFindingEndsOnItsPageThroughTheTools)
{
    const std::string path = ca::Font_Maker_Folder(home()) + ":" + MAKLET_DIR + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ca::Prepare(home());
    std::string log;
    const std::string clean = ca::Make_Dvi(home(), "clean", ca::Document(nullptr), &log);
    ASSERT_FALSE(clean.empty()) << log;
    for (const Tool& tool : TOOLS) {
        const std::string clean_stem = home() + "/clean-" + tool.name;
        const Result clean_run = run(tool.command(clean, clean_stem));
        ASSERT_EQ(clean_run.exit_code, 0) << tool.name << ": " << clean_run.output;
        const double ink = ink_of_png(clean_stem + "-2.png");
        ASSERT_GT(ink, 0) << tool.name;
        for (const ca::Attack& attack : ca::Attacks(home())) {
            if (tool.left_out.count(attack.name))
                continue;
            SCOPED_TRACE(std::string(tool.name) + " " + attack.name);
            ca::Prepare(home());
            const auto keys_before = ca::Listing(home() + "/.ssh");
            const std::string dvi = ca::Make_Dvi(home(), attack.name, ca::Document(&attack), &log);
            ASSERT_FALSE(dvi.empty()) << log;
            const std::string stem = home() + "/" + attack.name + "-" + tool.name;
            std::vector<std::string> argv = {"env", "PATH=" + path};
            for (const std::string& word : tool.command(dvi, stem))
                argv.push_back(word);
            const Result attacked = run(argv);
            const bool fonts = attack.name == "fonts";
            // A page stopped by its clock ends the tool with 3.
            EXPECT_EQ(attacked.exit_code, fonts ? 3 : 0) << attacked.output;
            EXPECT_EQ(occurrences(attacked.output, "undefined in " + attack.kept()), 1) << attacked.output;
            EXPECT_EQ(occurrences(attacked.output, "undefined in " + attack.verdict()), 1) << attacked.output;
            EXPECT_EQ(ca::Listing(home() + "/.ssh"), keys_before);
            EXPECT_NEAR(ink_of_png(stem + "-2.png"), ink, ink * 0.01);
            if (fonts) {
                EXPECT_NE(attacked.output.find("ran out of time"), std::string::npos) << attacked.output;
                EXPECT_GT(ca::Font_Maker_Runs(home()), 0) << "the stand-in never ran";
                EXPECT_LT(ca::Font_Maker_Runs(home()), ca::FONT_LOOKUPS / 2 + 1);
            }
            EXPECT_FALSE(ca::Font_Maker_Inherited_A_Socket(home()));
        }
    }
}

// A document's folder holding ecrm1000.mf (boxes for glyphs): dvirender
// run there draws the document, and then a document of another folder in
// the same font is drawn as it is in a world of its own (a font cache and
// a store no other run used): the boxes stay the first document's (they
// were made into the user's font cache, where every document found them).
TEST_F(ContentAttacks, ADocumentsFontSourceNamedLikeATreeFontDrawsNoOtherDocument)
{
    // Each run makes the font whole (the cases' two seconds cut mf short,
    // and the pages are drawn from other bitmaps then).
    LKDetValue("PostScript", "ContentTimeLimit", "600");
    struct CasesLimitAfter {
        ~CasesLimitAfter() { LKDetValue("PostScript", "ContentTimeLimit", ca::TIME_LIMIT); }
    } cases_limit_after;
    std::ofstream(home() + "/plain-t1.tex") << ca::T1_Text_Document();
    ASSERT_EQ(run({"latex", "-interaction=nonstopmode", "plain-t1.tex"}).exit_code, 0);
    const std::string other = home() + "/plain-t1.dvi";
    const Result alone = run({"env", "TEXMFVAR=" + home() + "/own-world/texmf-var",
                              "PELLIX_RUNTIME_DIR=" + home() + "/own-world/runtime", DVIRENDER_PATH, "-r", "72",
                              "-o", home() + "/alone.png", other});
    ASSERT_EQ(alone.exit_code, 0) << alone.output;
    const double ink = ink_of_png(home() + "/alone.png");
    ASSERT_GT(ink, 0);

    const std::string folder = home() + "/hostile";
    std::string log;
    const std::string hostile = ca::Make_Font_Source_Attack(folder, &log);
    ASSERT_FALSE(hostile.empty()) << log;
    const Result attacked = run({"env", "-C", folder, DVIRENDER_PATH, "-r", "72", "-o", folder + "/boxes.png", hostile});
    ASSERT_EQ(attacked.exit_code, 0) << attacked.output;
    const Result after = run({DVIRENDER_PATH, "-r", "72", "-o", home() + "/after.png", other});
    ASSERT_EQ(after.exit_code, 0) << after.output;
    EXPECT_NEAR(ink_of_png(home() + "/after.png"), ink, ink * 0.01) << "the other document drew the boxes";
}

}  // namespace
