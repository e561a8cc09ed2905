// with.dvi.catcodes: a procedure of the preview sees the text cased by
// the editor's alternate pair, and the editor's own case tables are back
// after it, also when it failed (its error raised then).
#include <gtest/gtest.h>

#include <vector>

#include "ps/dict.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/tests/shell_fixture.h"

namespace {

// Runs text on an empty operand stack: the integers it leaves, deepest
// first; none when the run failed.
std::vector<int> integers_left_by(const char* text) {
    PS_ResetStacks();
    std::vector<int> values;
    if (PS_runstring(text) != 0) return values;
    for (int i = 0; i < PS_ocount; ++i) values.push_back(PS_ostack[i].value.integer);
    PS_ResetStacks();
    return values;
}

class PreviewCases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PS_runstring("uccode- 97 500 put lccode- 65 600 put uccode 97 get /.uc exch def "
                               "lccode 65 get /.lc exch def"),
                  0);
    }
    void TearDown() override { PS_runstring("uccode- 97 0 put lccode- 65 0 put"); }
};

TEST_F(PreviewCases, TheProcedureSeesThePreviewsPairAndTheEditorsComeBack) {
    const std::vector<int> seen = integers_left_by(
        "{ uccode 97 get lccode 65 get } with.dvi.catcodes uccode 97 get .uc eq { 1 } { 0 } ifelse "
        "lccode 65 get .lc eq { 1 } { 0 } ifelse");
    EXPECT_EQ(seen, (std::vector<int>{500, 600, 1, 1}));
}

TEST_F(PreviewCases, AFailingProcedureHasItsErrorRaisedAfterTheTablesAreBack) {
    const std::vector<int> seen = integers_left_by(
        "{ { uccode 97 get /.inside exch def .no.such.name } with.dvi.catcodes } stopped { 1 } { 0 } ifelse "
        "$error /errorname get /undefined eq { 1 } { 0 } ifelse .inside "
        "uccode 97 get .uc eq { 1 } { 0 } ifelse lccode 65 get .lc eq { 1 } { 0 } ifelse");
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 500, 1, 1}));
}

}  // namespace
