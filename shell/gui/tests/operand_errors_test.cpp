// Bad operands: the error is the language's own, and the operands stay
// on the stack as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ps/errors.h"
#include "ps/names.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// Runs operators with operands that are missing, of the wrong type or naming no file, and checks
// both the error raised and the operands left behind. Each case of the table supplies a script
// fragment; the single test body wraps it in a stopped context, runs it through the fixture, takes
// the error name off the top of the stack and compares what remains with the operands the case
// lists.
struct ErrorCase {
    const char* name;
    const char* script;
    // A pointer, dereferenced only in the test body, so the name is read when the case runs and
    // not when the table is built.
    int32_t* error;
    std::vector<std::string> stack;  // the operands left, bottom first
};

class OperandErrors : public GuiFrame, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(OperandErrors, LeaveTheOperands) {
    // After an error stopped pushes true, which pop drops, so the error name lands directly on the
    // untouched operands: "101 enablemenuitem" ends as 101 /stackunderflow.
    const std::string script = std::string("{ ") + GetParam().script + " } stopped pop $error /errorname get";
    ASSERT_EQ(RunScript(script), 0);
    std::vector<std::string> stack = OperandStack();
    ASSERT_FALSE(stack.empty());
    // The stack comes as text, bottom first, so the last element is the top; a literal name is
    // written with its slash.
    EXPECT_EQ(stack.back(), "/" + std::string(PS_namestring(*GetParam().error)));
    stack.pop_back();
    EXPECT_EQ(stack, GetParam().stack);
    // Catches an operator that creates the File menu first and checks its operands afterwards.
    EXPECT_EQ(bar()->GetMenuCount(), 0u) << "nothing was built";
}

INSTANTIATE_TEST_SUITE_P(
    Operators, OperandErrors,
    ::testing::Values(
        ErrorCase{"SetMenuItemWithoutId", "(File>New) setmenuitem", &PSE_stackunderflow, {"(File>New)"}},
        ErrorCase{"SetMenuItemIdNotInteger", "(File>New) (x) (bmp) setmenuitem", &PSE_typecheck,
                  {"(File>New)", "(x)", "(bmp)"}},
        ErrorCase{"SetMenuItemPathNotText", "5 100 setmenuitem", &PSE_typecheck, {"5", "100"}},
        ErrorCase{"CheckNeedsABoolean", "1 101 checkmenuitem", &PSE_typecheck, {"1", "101"}},
        ErrorCase{"EnableNeedsTwoIntegers", "101 enablemenuitem", &PSE_stackunderflow, {"101"}},
        ErrorCase{"DeleteNeedsAnInteger", "(x) deletemenuitem", &PSE_typecheck, {"(x)"}},
        ErrorCase{"GetMenuItemNeedsABuffer", "101 7 getmenuitem", &PSE_typecheck, {"101", "7"}},
        ErrorCase{"TrackMenuNeedsAName", "1 2 trackmenu", &PSE_typecheck, {"1", "2"}},
        ErrorCase{"MessageBoxTextsInOrder", "(cap) 0 (text) messagebox", &PSE_typecheck, {"(cap)", "0", "(text)"}},
        ErrorCase{"ShowPanelNeedsABoolean", "1 (Outline) showpanel", &PSE_typecheck, {"1", "(Outline)"}},
        ErrorCase{"IsShownPanelEmpty", "isshownpanel", &PSE_stackunderflow, {}},
        ErrorCase{"IsShownPanelOfABoolean", "true isshownpanel", &PSE_typecheck, {"true"}},
        ErrorCase{"IgnoredSwitchStillWantsABoolean", "1 setcontrolappearance", &PSE_typecheck, {"1"}},
        ErrorCase{"DeleteMissingFile", "(/nonexistent/gui-ops-test) deletefile", &PSE_undefinedfilename,
                  {"(/nonexistent/gui-ops-test)"}},
        ErrorCase{"ChooseFileNeedsABuffer", "(t) (f) 0 5 choosefile", &PSE_typecheck, {"(t)", "(f)", "0", "5"}},
        ErrorCase{"ChooseColorNeedsThreeIntegers", "1 2 choosecolor", &PSE_stackunderflow, {"1", "2"}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
