// The safe mode around document content, and quit in a GUI program.
#include "filter_test_support.h"
#include "ps/safe_mode.h"

using namespace pstest;

namespace {

class SafeMode : public Streams {
protected:
    void SetUp() override {
        Streams::SetUp();
        PS_ocount = 0;
    }
};

TEST_F(SafeMode, DocumentScopesNestAndEnd) {
    int outer = PS_BeginDocument();
    int inner = PS_BeginDocument();
    EXPECT_EQ(RunText("(echo x) (r) pipefile"), PSE_invalidaccess);
    PS_EndDocument(inner);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(PELLIX_SAFE_T) (1) setenv"), PSE_invalidaccess);
    PS_EndDocument(outer);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(PELLIX_SAFE_T) (1) setenv"), 0);
    EXPECT_FALSE(PS_SafeMode());
}

TEST_F(SafeMode, QuitInAGuiProgramEndsTheRunOnly) {
    PS_SetQuitEndsRun(true);
    // stopped does not catch it, and a file run from the script ends too.
    std::string file = TempFolder("quit") + "/inner.ps";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("3 quit 4\n", f);
    std::fclose(f);
    EXPECT_EQ(RunText("1 { quit } stopped 2"), 0);
    EXPECT_EQ(Stack(), "1");
    EXPECT_FALSE(PS_QuitPending());
    PS_ocount = 0;
    EXPECT_EQ(RunText("5 (" + file + ") run 6"), 0);
    EXPECT_EQ(Stack(), "5 3");
    PS_ocount = 0;
    EXPECT_EQ(RunText("7 8"), 0);
    EXPECT_EQ(Stack(), "7 8");
    PS_SetQuitEndsRun(false);
}

}  // namespace
