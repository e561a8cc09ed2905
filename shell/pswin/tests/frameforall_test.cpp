// "Frameforall" runs its procedure once per registered program window.
#include "lokadis/lokadis.h"
#include "ps/opstack.h"
#include "pswin_fixture.h"

namespace {

class Frames : public PSWinTest {};

// Frameforall pushes name, window and parent for each frame, so the parent is on top and the name
// deepest.
TEST_F(Frames, TheProcedureSeesNameWindowAndParentOfEachFrame) {
    const LKDWindow first = LKDWindowHandle(1), second = LKDWindowHandle(2);
    ASSERT_EQ(RegisterFrame("Scrivla-0", first), 1);
    ASSERT_EQ(RegisterFrame("Marlet-0", second), 1);
    // The empty procedure consumes nothing, so two frames leave 2 * 3 = 6 objects above the mark.
    ASSERT_EQ(Run("[ { } Frameforall ] length"), 0);
    EXPECT_EQ(Stack(), "6");
    PS_ocount = 0;
    // "2 index" copies the name from under window and parent; only the matching frame's triple
    // survives, packed into an array.
    ASSERT_EQ(Run("{ 2 index (Marlet-0) eq { 3 array astore } { pop pop pop } ifelse } Frameforall aload pop"), 0);
    EXPECT_EQ(Stack(), "(Marlet-0) " + std::to_string(static_cast<int32_t>(second)) + " 0");
    PS_ocount = 0;
    // "exit" ends the loop at the first frame, and execution goes on with the 7.
    ASSERT_EQ(Run("{ pop pop pop exit } Frameforall 7"), 0);
    EXPECT_EQ(Stack(), "7");
}

TEST_F(Frames, AnErrorInTheProcedureLeavesTheStackAsFound) {
    ASSERT_EQ(RegisterFrame("Scrivla-0", LKDWindowHandle(1)), 1);
    // "stopped" catches the error, so Run still reports 0. Stack() prints -?- for an operand that
    // is neither integer, string nor boolean.
    ASSERT_EQ(Run("5 { { pop pop pop undefinedname } Frameforall } stopped"), 0);
    EXPECT_EQ(Stack(), "5 -?- true");
}

}  // namespace
