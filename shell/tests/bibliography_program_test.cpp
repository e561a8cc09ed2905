// An author's road to a bibliography and an index in the running program:
// a paper that cites entries of a .bib beside it, BibTeX or MakeIndex
// chosen from the TeX menu with the keyboard (Alt+T, B or M), and the pages
// then saved as DVI (Alt+F, D) hold the numbered citations and the
// references, or the index, as latex, the tool, latex, latex make them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

const char kPaper[] =
    "\\documentclass{article}\n\\begin{document}\n"
    "Knuth wrote \\cite{knuth}, Lamport \\cite{lamport} and Patashnik \\cite{btx}.\n"
    "\\bibliographystyle{plain}\n\\bibliography{refs}\n\\end{document}\n";
const char kRefs[] =
    "@book{knuth, author={Donald E. Knuth}, title={The {\\TeX}book}, publisher={Addison-Wesley}, year=1984}\n"
    "@book{lamport, author={Leslie Lamport}, title={{\\LaTeX}}, publisher={Addison-Wesley}, year=1994}\n"
    "@misc{btx, author={Oren Patashnik}, title={{BibTeXing}}, year=1988}\n";

// The characters a DVI file sets, as dvitype shows them, blanks left out:
// how a line's characters are split into runs differs between files that
// carry source specials and files that do not.
std::string set_text(const std::string& dvi) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    const pellix::platform::RunResult r =
        pellix::platform::run_command({"dvitype", dvi}, std::chrono::seconds(60), options);
    std::string text;
    for (size_t at = r.output.find("\n["); at != std::string::npos; at = r.output.find("\n[", at + 1)) {
        const size_t end = r.output.find("]\n", at);
        if (end == std::string::npos) break;
        for (const char c : r.output.substr(at + 2, end - at - 2))
            if (c != ' ') text += c;
    }
    return text;
}

// What the program reported of note (its errors, warnings and the tools
// it ran), for a failure to show.
std::string notable_messages() {
    std::istringstream all(pellix::testing::Recent_Messages(2000));
    std::string line, notable;
    while (std::getline(all, line))
        if (line.find("ERROR") != std::string::npos || line.find("WARNING: ") != std::string::npos ||
            line.find("INFO: Run ") != std::string::npos || line.find("Menu") != std::string::npos)
            notable += line + "\n";
    return notable;
}

// How often the program said it ran a tool (or refused to): the ring
// keeps a long line in pieces, so the tool's name is not on the line.
int tool_runs() {
    std::istringstream all(pellix::testing::Recent_Messages(4000));
    std::string line;
    int runs = 0;
    while (std::getline(all, line))
        if ((line.find("INFO: Run ") != std::string::npos && line.find("toolrun") != std::string::npos) ||
            line.find("ERROR: Not written") != std::string::npos)
            ++runs;
    return runs;
}

// The TeX menu's command (Alt+T and its key) run once: keys pressed while
// the program works are dropped, so they are pressed again until the
// program says it ran the tool, and never after.
void run_tool_once(AuthorSession& author, const char* key, const std::string& tool) {
    const int before = tool_runs();
    ASSERT_TRUE(pellix::testing::Wait_Until([&] {
        author.input().key("t", pellix::testing::kAlt);
        author.input().key(key);
        return pellix::testing::Wait_Until([&] { return tool_runs() > before; }, std::chrono::seconds(30));
    })) << tool << " never ran\n" << notable_messages();
    EXPECT_EQ(tool_runs(), before + 1) << notable_messages();
}

// The pages latex makes of the paper with the tool between its runs, in a
// folder of its own: latex, the tool, latex, latex.
std::string latex_road(const std::string& name, const std::string& paper, const std::string& tool) {
    const std::string reference = test_root() + "/" + name;
    std::filesystem::create_directories(reference);
    Write_File(reference + "/paper.tex", paper);
    Write_File(reference + "/refs.bib", kRefs);
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"latex", "-interaction=batchmode", "paper"}, {tool, "paper"},
          {"latex", "-interaction=batchmode", "paper"}, {"latex", "-interaction=batchmode", "paper"}}) {
        pellix::platform::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = reference;
        if (pellix::platform::run_command(step, std::chrono::minutes(2), options).exit_code != 0) return "";
    }
    return set_text(reference + "/paper.dvi");
}

// Saves the pages (Alt+F, D) again and again until they are `expected`:
// the program typesets the source again once the tool has ended.
bool saved_pages_become(AuthorSession& author, const std::string& folder, const std::string& expected) {
    const std::string saved = folder + "/paper.dvi";
    const bool became = pellix::testing::Wait_Until([&] {
        std::filesystem::remove(saved);
        author.input().key("f", pellix::testing::kAlt);
        author.input().key("d");
        return pellix::testing::Wait_Until([&] { return std::filesystem::exists(saved); }, std::chrono::seconds(10)) &&
               set_text(saved) == expected;
    });
    EXPECT_TRUE(became) << "the saved pages:\n" << set_text(saved) << "\nlatex's:\n" << expected;
    return became;
}

TEST(Bibliography, BibTeXFromTheTeXMenuNumbersTheCitations) {
    const std::string expected = latex_road("reference", kPaper, "bibtex");
    ASSERT_NE(expected.find("[1]"), std::string::npos) << expected;

    const std::string folder = test_root() + "/paper";
    std::filesystem::create_directories(folder);
    Write_File(folder + "/paper.tex", kPaper);
    Write_File(folder + "/refs.bib", kRefs);
    AuthorSession author(kScrivla, folder + "/paper.tex");
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    run_tool_once(author, "b", "bibtex");
    ASSERT_TRUE(pellix::testing::Wait_Until([&] { return std::filesystem::exists(folder + "/paper.bbl"); }))
        << "bibtex made no paper.bbl";
    saved_pages_become(author, folder, expected);
}

// The author types a new citation into a paper that has none yet and runs
// BibTeX once, at once: bibtex gets the .aux of the text as it stands (the
// document is typeset to its end first), so the reference is numbered and
// listed after that one run.
TEST(Bibliography, TheFirstBibTeXAfterANewCitationListsIt) {
    const std::string expected = latex_road("reference", kPaper, "bibtex");
    ASSERT_NE(expected.find("[1]"), std::string::npos) << expected;

    const std::string folder = test_root() + "/paper";
    std::filesystem::create_directories(folder);
    std::string before = kPaper;
    const std::string cite = " \\cite{knuth}";
    before.erase(before.find(cite), cite.size());
    Write_File(folder + "/paper.tex", before);
    Write_File(folder + "/refs.bib", kRefs);
    AuthorSession author(kScrivla, folder + "/paper.tex");
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.source_caret(2, static_cast<int>(std::string("Knuth wrote").size()));
    author.input().type(cite);
    run_tool_once(author, "b", "bibtex");
    ASSERT_TRUE(pellix::testing::Wait_Until([&] { return Read_File(folder + "/paper.bbl").find("\\bibitem{knuth}") != std::string::npos; }))
        << "bibtex did not see the new citation:\n" << Read_File(folder + "/paper.bbl") << Read_File(folder + "/paper.aux")
        << notable_messages();
    saved_pages_become(author, folder, expected);
}

// An index as latex, makeindex, latex, latex make it: TeX > MakeIndex.
TEST(Bibliography, MakeIndexFromTheTeXMenuMakesTheIndex) {
    const std::string paper =
        "\\documentclass{article}\n\\usepackage{makeidx}\n\\makeindex\n\\begin{document}\n"
        "Alpha\\index{alpha} and beta\\index{beta}.\n\\printindex\n\\end{document}\n";
    const std::string expected = latex_road("reference", paper, "makeindex");
    ASSERT_NE(expected.find("alpha,1"), std::string::npos) << expected;

    const std::string folder = test_root() + "/paper";
    std::filesystem::create_directories(folder);
    Write_File(folder + "/paper.tex", paper);
    AuthorSession author(kScrivla, folder + "/paper.tex");
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    run_tool_once(author, "m", "makeindex");
    ASSERT_TRUE(pellix::testing::Wait_Until([&] { return std::filesystem::exists(folder + "/paper.ind"); }))
        << "makeindex made no paper.ind";
    saved_pages_become(author, folder, expected);
}

// A folder as an archive brings it: the names the tools write are links to
// a file of the user's, and the document writes a shell line into its
// .aux. BibTeX and MakeIndex from the menu leave that file as it was and
// the links in place.
TEST(Bibliography, TheToolsNeverWriteThroughALinkOfTheFolder) {
    const std::string folder = test_root() + "/unpacked";
    std::filesystem::create_directories(folder);
    const std::string decoy = test_root() + "/decoy-bashrc";
    Write_File(decoy, "the user's own lines\n");
    Write_File(folder + "/paper.tex",
               "\\documentclass{article}\n\\usepackage{makeidx}\n\\makeindex\n\\begin{document}\n"
               "\\makeatletter\\immediate\\write\\@auxout{echo owned}\\makeatother\n"
               "Knuth \\cite{knuth}, alpha\\index{alpha}.\n\\bibliographystyle{plain}\n\\bibliography{refs}\n"
               "\\printindex\n\\end{document}\n");
    Write_File(folder + "/refs.bib", kRefs);
    for (const char* name : {"paper.aux", "paper.bbl", "paper.blg", "paper.ilg"})
        std::filesystem::create_symlink(decoy, folder + "/" + name);
    AuthorSession author(kScrivla, folder + "/paper.tex");
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    run_tool_once(author, "b", "bibtex");
    run_tool_once(author, "m", "makeindex");
    ASSERT_TRUE(pellix::testing::Wait_Until([&] { return std::filesystem::exists(folder + "/paper.ind"); }))
        << "makeindex made no paper.ind\n" << notable_messages();
    EXPECT_EQ(Read_File(decoy), "the user's own lines\n");
    for (const char* name : {"paper.aux", "paper.bbl", "paper.blg", "paper.ilg"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + name)) << name;
}

}  // namespace
