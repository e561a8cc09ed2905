// bibtex and makeindex run for a document whose folder an archive brought:
// links under the names the tools write, a bibliography named by an
// absolute path. What they make reaches the folder only as new files of
// its own names; nothing a link leads to changes, nothing outside the
// document's folder and the tree is read.
#include "tools/toolrun/tool_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class ToolFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) / ("toolrun-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "paper");
        fs::create_directories(root_ / "elsewhere");
        write(root_ / "bashrc", "the user's own lines\n");
        write(root_ / "paper/refs.bib",
              "@book{knuth, author={Donald E. Knuth}, title={The {\\TeX}book}, publisher={Addison-Wesley}, year=1984}\n");
        write(root_ / "elsewhere/secret.bib", "@misc{secret, author={Nobody}, title={Secret Key Text}, year=2000}\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string folder() const { return (root_ / "paper").string(); }
    toolrun::ToolResult bibtex() const { return toolrun::Run_Tool({folder(), {"paper.aux"}, {"bibtex", "paper"}}); }

    fs::path root_;
};

TEST_F(ToolFolderTest, BibtexMakesTheBibliographyBesideTheSource) {
    write(root_ / "paper/paper.aux", "\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{refs}\n");
    write(root_ / "paper/paper.bbl", "an old bibliography");
    const toolrun::ToolResult result = bibtex();
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_NE(text_of(root_ / "paper/paper.bbl").find("\\bibitem{knuth}"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(root_ / "paper/paper.blg"));
}

// "paper.bbl -> ~/.bashrc": the tool's text would have gone into the
// user's file; it is refused, said, and the link stays as it was.
TEST_F(ToolFolderTest, ALinkUnderANameTheToolWritesIsRefused) {
    write(root_ / "paper/paper.aux", "\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{refs}\n");
    fs::create_symlink(root_ / "bashrc", root_ / "paper/paper.bbl");
    fs::create_symlink(root_ / "bashrc", root_ / "paper/paper.blg");
    const toolrun::ToolResult result = bibtex();
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.refused.size(), 2u);
    EXPECT_EQ(text_of(root_ / "bashrc"), "the user's own lines\n");
    EXPECT_TRUE(fs::is_symlink(root_ / "paper/paper.bbl"));
    EXPECT_TRUE(fs::is_symlink(root_ / "paper/paper.blg"));
}

// The file handed to the tool is not taken through a link either.
TEST_F(ToolFolderTest, AHandedFileThatIsALinkIsNotRead) {
    fs::create_symlink(root_ / "bashrc", root_ / "paper/paper.aux");
    const toolrun::ToolResult result = bibtex();
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists(root_ / "paper/paper.bbl"));
}

// The .aux names a bibliography by an absolute path outside the folder
// (or "../"): paranoid reading refuses it, so nothing of it reaches the
// .bbl the document prints.
TEST_F(ToolFolderTest, BibliographiesOutsideTheFolderAndTheTreeAreNotRead) {
    for (const std::string& named : {(root_ / "elsewhere/secret").string(), std::string("../elsewhere/secret")}) {
        write(root_ / "paper/paper.aux", "\\citation{*}\n\\bibstyle{plain}\n\\bibdata{refs," + named + "}\n");
        toolrun::Run_Tool({folder(), {"paper.aux"}, {"bibtex", "paper"}});
        const std::string bbl = text_of(root_ / "paper/paper.bbl");
        EXPECT_NE(bbl.find("\\bibitem{knuth}"), std::string::npos) << named;
        EXPECT_EQ(bbl.find("Secret Key Text"), std::string::npos) << named;
    }
}

// makeindex with a style of the folder: the index beside the source, and
// its log refused where a link has its name.
TEST_F(ToolFolderTest, MakeindexMakesTheIndexAndRefusesALinkedLog) {
    write(root_ / "paper/paper.idx", "\\indexentry{alpha}{1}\n\\indexentry{beta}{2}\n");
    write(root_ / "paper/own.ist", "preamble \"\\\\begin{theindex}OWNSTYLE\\n\"\n");
    fs::create_symlink(root_ / "bashrc", root_ / "paper/paper.ilg");
    const toolrun::ToolResult result =
        toolrun::Run_Tool({folder(), {"paper.idx"}, {"makeindex", "-s", "own.ist", "paper"}});
    ASSERT_TRUE(result.error.empty()) << result.error;
    const std::string ind = text_of(root_ / "paper/paper.ind");
    EXPECT_NE(ind.find("OWNSTYLE"), std::string::npos) << ind;
    EXPECT_NE(ind.find("\\item alpha, 1"), std::string::npos) << ind;
    ASSERT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(result.refused[0].rfind("paper.ilg", 0), 0u) << result.refused[0];
    EXPECT_EQ(text_of(root_ / "bashrc"), "the user's own lines\n");
}

}  // namespace
