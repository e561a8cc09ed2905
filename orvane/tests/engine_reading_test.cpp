// What a document may read while the engine typesets it: its own folder
// and the TeX tree, as TeX Live's paranoid reading allows, not the rest of
// the user's files (an absolute name, "../", a dotfile). Each name is
// asked with \IfFileExists, whose answer the log keeps; a refused read
// would otherwise put the file's text on the page (\input, \verbatiminput)
// for an export or a link to carry away.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine_document_fixture.h"

namespace {

class EngineReadingTest : public EngineDocumentTest {
protected:
    void SetUp() override
    {
        EngineDocumentTest::SetUp();
        // A sibling folder whose name begins with the document's.
        outside_ = folder.path() + "-secret";
        std::filesystem::create_directories(outside_);
        std::ofstream(outside_ + "/key.tex") << "Secret key text.\n";
        std::ofstream(folder.file("part.tex")) << "Inside text.\n";
        std::ofstream(folder.file(".hidden.tex")) << "Hidden text.\n";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(outside_);
        EngineDocumentTest::TearDown();
    }
    // "Verdict.<name>.read" or ".refused" in the log, for each name.
    std::string verdicts(const std::vector<std::pair<std::string, std::string>>& names)
    {
        std::string text = "\\documentclass{article}\n\\begin{document}\nText.\n";
        for (const auto& [label, name] : names)
            text += "\\IfFileExists{" + name + "}{\\typeout{Verdict." + label + ".read}}{\\typeout{Verdict." + label +
                    ".refused}}\n";
        text += "\\end{document}\n";
        EXPECT_EQ(start_main(text), ORVANE_FINISHED);
        return side.outputs["main.log"];
    }
    std::string outside_;
};

TEST_F(EngineReadingTest, TheDocumentReadsItsFolderAndTheTreeOnly)
{
    const std::string log = verdicts({
        {"folder", "part.tex"},
        {"folderabsolute", folder.file("part.tex")},
        {"tree", "article.cls"},
        {"outside", outside_ + "/key.tex"},
        {"up", "../" + outside_.substr(outside_.rfind('/') + 1) + "/key.tex"},
        {"dotfile", ".hidden.tex"},
        {"system", "/etc/hostname"},
    });
    for (const char* read : {"folder", "folderabsolute", "tree"})
        EXPECT_NE(log.find(std::string("Verdict.") + read + ".read"), std::string::npos) << read << "\n" << log;
    for (const char* refused : {"outside", "up", "dotfile", "system"})
        EXPECT_NE(log.find(std::string("Verdict.") + refused + ".refused"), std::string::npos) << refused << "\n"
                                                                                               << log;
}

// Paranoid reading takes nothing from a document that reads as documents
// do: a file of its folder \input by its name and by its absolute name
// comes onto its page, and a file of the tree is read too.
TEST_F(EngineReadingTest, ADocumentInputtingFilesOfItsFolderAndOfTheTreeTypesets)
{
    std::ofstream(folder.file("chapter.tex")) << "\\typeout{Verdict.chapter.read}Chapter text.\n";
    ASSERT_EQ(start_main("\\documentclass{article}\n\\begin{document}\n\\input{chapter}\n\\input{" +
                             folder.file("chapter.tex") + "}\n\\makeatletter\\input{t1cmr.fd}\\makeatother\n"
                                                          "\\end{document}\n"),
              ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 1);
    const std::string log = side.outputs["main.log"];
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    const size_t first = log.find("Verdict.chapter.read");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Verdict.chapter.read", first + 1), std::string::npos) << "the absolute name's\n" << log;
    EXPECT_NE(log.find("File: t1cmr.fd"), std::string::npos) << log;
}

// A document in a folder below one whose name begins with "." (a user's
// ~/.notes/paper) typesets and reads its folder: paranoid reading refuses
// the dotfiles a document names, not the document for where it lies.
TEST_F(EngineReadingTest, ADocumentBelowADotFolderReadsItsFolder)
{
    const std::string hidden = folder.path() + "/.notes/paper";
    std::filesystem::create_directories(hidden);
    std::ofstream(hidden + "/part.tex") << "Inside text.\n";
    std::ofstream(hidden + "/.secret.tex") << "Hidden text.\n";
    ASSERT_EQ(chdir(hidden.c_str()), 0);
    const std::string log = verdicts({{"folder", "part.tex"}, {"dotfile", ".secret.tex"}});
    EXPECT_NE(log.find("Verdict.folder.read"), std::string::npos) << log;
    EXPECT_NE(log.find("Verdict.dotfile.refused"), std::string::npos) << log;
}

// The engine may read the document's folder by absolute names; the
// programs its shell escape runs may not write there by them: makeindex
// told to write its index over a link the folder holds leaves the file
// the link leads to as it was.
TEST_F(EngineReadingTest, ShellEscapeProgramsWriteNoAbsoluteNameOfTheFolder)
{
    const std::string decoy = outside_ + "/bashrc";
    std::ofstream(decoy) << "the user's own lines\n";
    ASSERT_EQ(symlink(decoy.c_str(), folder.file("out.ind").c_str()), 0);
    const std::string text = "\\documentclass{article}\n\\newwrite\\entries\n\\begin{document}\n"
                             "\\immediate\\openout\\entries=data.idx\n"
                             "\\immediate\\write\\entries{\\string\\indexentry{echo owned}{1}}\n"
                             "\\immediate\\closeout\\entries\n"
                             "\\immediate\\write18{makeindex -q -o " + folder.file("out.ind") + " data.idx}\n"
                             "Text.\n\\end{document}\n";
    ASSERT_EQ(start_main(text), ORVANE_FINISHED);
    std::ifstream in(decoy);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "the user's own lines");
    EXPECT_FALSE(std::getline(in, line)) << line;
}

}  // namespace
