// Real LaTeX files of the TeX Live installation through the family: a
// whole buffer copied out is the file again, and a script's search loop
// finds a word as often as grep does.
#include <string>

#include "editor/tests/peer_files.h"
#include "editor/tests/psedit_fixture.h"

namespace {

using PSEditPeer = PSEditTest;

const char* const kFiles[] = {"sample2e.tex", "small2e.tex", "article.cls"};

TEST_F(PSEditPeer, WholeBufferCopiesOutAsTheFile) {
    for (const char* name : kFiles) {
        const std::string path = find_tex_file(name);
        if (path.empty()) GTEST_SKIP() << name << " is not installed";
        const std::string out = Folder() + "/" + name;
        EXPECT_EQ(Eval("(" + path + ") loadbuffer pop 0 0 bufferlength 0 (" + out + ") copytofile pop"), "") << name;
        EXPECT_EQ(ReadFile(out), read_file(path)) << name;
        Run("killbuffer");
    }
}

TEST_F(PSEditPeer, SearchLoopCountsAsGrepDoes) {
    const std::string table = "/id 256 string def 0 1 255 { id exch dup put } for ";
    for (const char* name : kFiles) {
        const std::string path = find_tex_file(name);
        if (path.empty()) GTEST_SKIP() << name << " is not installed";
        ASSERT_EQ(Run(table + "(" + path + ") loadbuffer pop"), 0);
        for (const char* word : {"begin", "the", "{", "section"}) {
            const std::string expected = trimmed(command_output("grep -o -F -- '" + std::string(word) + "' '" + path +
                                                                "' | wc -l"));
            const std::string loop = "/n 0 def 0 0 { (" + std::string(word) +
                                     ") 0 id buffersearch dup 0 eq { pop pop pop exit } if pop /n n 1 add def } loop n";
            EXPECT_EQ(Eval(loop), expected) << name << ": " << word;
        }
        Run("killbuffer");
    }
}

}  // namespace
