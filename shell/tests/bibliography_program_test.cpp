// An author's road to a bibliography in the running program: a paper that
// cites three entries of a .bib beside it, BibTeX chosen from the TeX menu
// with the keyboard (Alt+T, B), and the pages then saved as DVI (Alt+F, D)
// hold the numbered citations and the references, as latex, bibtex, latex,
// latex make them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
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

TEST(Bibliography, BibTeXFromTheTeXMenuNumbersTheCitations) {
    // latex's own road, in a folder of its own.
    const std::string reference = test_root() + "/reference";
    std::filesystem::create_directories(reference);
    Write_File(reference + "/paper.tex", kPaper);
    Write_File(reference + "/refs.bib", kRefs);
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"latex", "-interaction=batchmode", "paper"}, {"bibtex", "paper"},
          {"latex", "-interaction=batchmode", "paper"}, {"latex", "-interaction=batchmode", "paper"}}) {
        pellix::platform::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = reference;
        ASSERT_EQ(pellix::platform::run_command(step, std::chrono::minutes(2), options).exit_code, 0) << step[0];
    }
    const std::string expected = set_text(reference + "/paper.dvi");
    ASSERT_NE(expected.find("[1]"), std::string::npos) << expected;

    const std::string folder = test_root() + "/paper";
    std::filesystem::create_directories(folder);
    Write_File(folder + "/paper.tex", kPaper);
    Write_File(folder + "/refs.bib", kRefs);
    AuthorSession author(kScrivla, folder + "/paper.tex");
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.input().key("t", pellix::testing::kAlt);
    author.input().key("b");
    ASSERT_TRUE(pellix::testing::Wait_Until([&] { return std::filesystem::exists(folder + "/paper.bbl"); }))
        << "bibtex made no paper.bbl";
    // The pages, saved again and again, until they are latex's: the
    // program typesets the source again once bibtex has ended.
    const std::string saved = folder + "/paper.dvi";
    EXPECT_TRUE(pellix::testing::Wait_Until([&] {
        std::filesystem::remove(saved);
        author.input().key("f", pellix::testing::kAlt);
        author.input().key("d");
        return pellix::testing::Wait_Until([&] { return std::filesystem::exists(saved); }, std::chrono::seconds(10)) &&
               set_text(saved) == expected;
    })) << "the saved pages:\n"
        << set_text(saved) << "\nlatex's:\n"
        << expected;
}

}  // namespace
