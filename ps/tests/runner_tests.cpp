// Running PostScript text: strings, files, executable strings.
#include <cstdio>
#include <fstream>
#include <string>

#include "kernel_fixture.h"
#include "ps/runner.h"
#include "ps/scanner.h"
#include "build_paths.h"

using namespace pstest;

namespace {

// Runs text and files through the runner's entry points and checks the returned code, the operand
// stack and the error record. The cases cover complete runs, runs ended by an error, text that
// stops inside a procedure and is continued by a later call, and a run nested in such an
// unfinished one. Tests that change userdict or the operator families put them back, because these
// outlast a single run.
class PsRunner : public Kernel {};

TEST_F(PsRunner, AMissingFileIsRecordedWithItsPath) {
    EXPECT_EQ(PS_runfile("/no/such/folder/file.ps"), PSE_undefinedfilename);
    EXPECT_EQ(LastErrorName(), "undefinedfilename");
    PSObject command = ErrorEntry("command");
    ASSERT_EQ(PS_typeof(command), PS_STRING);
    // For a file that can't be opened, the path takes the place of the failing command in the
    // error record.
    EXPECT_EQ(std::string(command.value.string, command.length), "/no/such/folder/file.ps");
}

TEST_F(PsRunner, AnExitOutsideALoopIsRecorded) {
    EXPECT_EQ(PS_runstring("1 exit 2"), PSE_invalidexit);
    EXPECT_EQ(LastErrorName(), "invalidexit");
    EXPECT_EQ(Stack(), "1");
}

TEST_F(PsRunner, RunsText) {
    ASSERT_EQ(PS_runstring("1 2 add /x 5 def x x mul {pop} exec"), 0);
    EXPECT_EQ(Stack(), "3");
}

TEST_F(PsRunner, AcceptanceProgramsAsText) {
    MessageCapture quiet;
    ASSERT_EQ(PS_runstring("{1 0 idiv} stopped"), 0);
    // idiv fails and leaves 1 and 0, then stopped adds true. The run itself returns 0, yet the
    // error is still recorded.
    EXPECT_EQ(Stack(), "1 0 true");
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    PS_ocount = 0;
    // The quotient 2147483648 doesn't fit in 32 bits, and a plain C++ division of these values is
    // undefined. The expected result is the smallest integer again.
    ASSERT_EQ(PS_runstring("-2147483648 -1 idiv"), 0);
    EXPECT_EQ(Stack(), "-2147483648");
    PS_ocount = 0;
    // f calls itself without end, so the execution stack has to run out with an error and not the
    // C++ stack.
    EXPECT_EQ(PS_runstring("/f{f}def f"), PSE_execstackoverflow);
    EXPECT_EQ(LastErrorName(), "execstackoverflow");
}

TEST_F(PsRunner, ErrorEndsTheRunAndRecordsTheFileInEstack) {
    EXPECT_EQ(PS_runstring("1 2 nosuchname 3"), PSE_undefined);
    EXPECT_EQ(Stack(), "1 2");
    PSObject estack = ErrorEntry("estack");
    // Guards the two lookups below, which read elements 1 and 2.
    ASSERT_EQ(estack.length, 3u);
    EXPECT_EQ(PS_typeof(estack.value.array[1]), PS_FILE);
    EXPECT_EQ(PS_typeof(estack.value.array[2]), PS_STRING);  // the text that was run
}

TEST_F(PsRunner, HandleerrorRunsAfterAFailedRun) {
    ASSERT_EQ(PS_runstring("/handleerror { /reported true def } def"), 0);
    EXPECT_EQ(PS_runstring("nosuchname"), PSE_undefined);
    PSObject reported = PS_make_name(PS_intern("reported", 1), true);
    // The name exists only if handleerror ran, since nothing else here defines it.
    EXPECT_NE(PS_load(&reported), 0);
    PS_undef(PS_userdict, PS_intern("handleerror", 1));
    PS_undef(PS_userdict, PS_intern("reported", 1));
}

TEST_F(PsRunner, UnfinishedProcedureIsAnErrorUnlessKeptOpen) {
    EXPECT_EQ(PS_runstring("1 { 2"), PSE_syntaxerror);
    PS_ResetStacks();
    // The last argument keeps the unfinished procedure, so the next call goes on collecting where
    // this one stopped.
    ASSERT_EQ(PS_runstring_open("1 { 2", 1), 0);
    ASSERT_EQ(PS_runstring_open("3 } exec", 1), 0);
    EXPECT_EQ(Stack(), "1 2 3");
}

TEST_F(PsRunner, NestedRunKeepsTheOuterCollectionIntact) {
    MessageCapture messages;
    ASSERT_EQ(PS_runstring_open("{ 1", 1), 0);
    int collecting = PS_ocount;
    EXPECT_EQ(PS_runstring_nested("7 8 9"), 0);
    // The nested run's three results are dropped with this warning, and the count returns to that
    // of the outer collection. Left in place, they would become elements of the procedure being
    // collected.
    EXPECT_TRUE(messages.contains("WARNING: Stack overflow in exec of: 7 8 9"));
    EXPECT_EQ(PS_ocount, collecting);
    ASSERT_EQ(PS_runstring_open("2 } exec", 1), 0);
    EXPECT_EQ(Stack(), "1 2");
}

TEST_F(PsRunner, ExecutableStringRuns) {
    PSObject text = S("4 5 add");
    // Adds the flag to the type, so the object stays a string but is run instead of pushed.
    text.type |= PS_EXEC;
    ASSERT_EQ(Execute({text}), 0);
    EXPECT_EQ(Stack(), "9");
}

// A family whose only operator raises "exitserver", as the editor's does
// to end a script.
int32_t exitserver_dispatch(int, PSExecFrame* frame, PSObject* object) {
    return PS_error(PSE_exitserver, frame, object);
}

TEST_F(PsRunner, EndoffileAndExitserverEndARunNormally) {
    ASSERT_EQ(PS_runstring(""), 0);
    PSOpFamily* saved_table = PS_Families;
    int saved_count = PS_FamilyCount;
    // The first entry keeps the existing family, so the normal operators go on working beside the
    // added one.
    PSOpFamily table[2] = {saved_table[0], {nullptr, nullptr, exitserver_dispatch, nullptr, nullptr, nullptr}};
    PS_Families = table;
    PS_FamilyCount = 2;
    PS_def(PS_userdict, PS_intern("leave", 1), PS_make_operator(256 + 1));
    int32_t result = PS_runstring("1 leave 2");
    PS_undef(PS_userdict, PS_intern("leave", 1));
    // The table is a local array, so the global pointer must be put back before the function
    // returns.
    PS_Families = saved_table;
    PS_FamilyCount = saved_count;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Stack(), "1");
}

TEST_F(PsRunner, StackoverflowDropsFiveInTheLoopAndFiveInTheRun) {
    MessageCapture quiet;
    for (int i = 0; i < PS_OSTACK_EXEC_LIMIT; ++i) PS_push(I(i));
    EXPECT_EQ(PS_runstring("1"), PSE_stackoverflow);
    // The stack is filled to the limit, then five objects go in the loop and five in the run,
    // hence the limit less 10. The 1 from the text adds nothing to the count.
    EXPECT_EQ(PS_ocount, PS_OSTACK_EXEC_LIMIT - 10);
}

TEST_F(PsRunner, RunsAFile) {
    std::string path = std::string(PELLIX_BINARY_DIR) + "/ps_runner_test.ps";
    {
        // The enclosing block closes the file, so its text is on disk before it is run.
        std::ofstream out(path);
        out << "%!PS\n/square { dup mul } def\n12 square\n";
    }
    ASSERT_EQ(PS_runfile(path.c_str()), 0);
    EXPECT_EQ(Stack(), "144");
    std::remove(path.c_str());
    // The same path fails once the file is gone, so the runner opens it afresh for this call.
    EXPECT_EQ(PS_runfile(path.c_str()), PSE_undefinedfilename);
}

}  // namespace
