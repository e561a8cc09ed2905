// The execution loop: what runs, what is pushed, how errors come back.
#include <climits>

#include "kernel_fixture.h"

using namespace pstest;

namespace {

// Runs short object sequences through Execute, which returns 0 or an error code, then compares the
// operand stack as text and reads the recorded error through ErrorEntry and LastErrorName. An
// error may come back to the caller, be caught by stopped, or go first to a procedure in
// PS_errordict. Two tests turn a string into an executable file with a filter and apply the same
// rules token by token. Setting PS_ocount to 0 empties the operand stack between the parts of a
// test.
class PsExec : public Kernel {};

TEST_F(PsExec, ProcedureInBodyIsPushedButRunsThroughItsName) {
    PSObject inner = Proc({I(1), I(2), X("add")});
    ASSERT_EQ(Execute({inner}), 0);
    EXPECT_EQ(Stack(), "{proc}");
    PS_ocount = 0;
    // The procedure reached as an element is data; def binds the same one to p, and meeting the
    // name p runs it, giving 1 + 2 = 3.
    ASSERT_EQ(Execute({L("p"), inner, X("def"), X("p")}), 0);
    EXPECT_EQ(Stack(), "3");
}

TEST_F(PsExec, OperatorWithBodyRunsEvenWhenReachedDirectly) {
    PSObject body = Proc({I(4), I(5), X("mul")});
    PSObject op = PS_make_operator(0);
    op.length = body.length;
    op.value.array = body.value.array;
    ASSERT_EQ(Execute({op}), 0);
    EXPECT_EQ(Stack(), "20");
}

TEST_F(PsExec, UndefinedNameLeavesStackAndNamesTheCommand) {
    EXPECT_EQ(Execute({I(7), X("no-such-name")}), PSE_undefined);
    EXPECT_EQ(Stack(), "7");
    EXPECT_EQ(LastErrorName(), "undefined");
    PSObject command = ErrorEntry("command");
    EXPECT_EQ(PS_typeof(command), PS_NAME);
    EXPECT_STREQ(PS_namestring(static_cast<int32_t>(command.value.word)), "no-such-name");
}

TEST_F(PsExec, StoppedCatchesDivisionByZeroWithOperandsRestored) {
    ASSERT_EQ(Execute({Proc({I(1), I(0), X("idiv")}), X("stopped")}), 0);
    // idiv fails with both operands back in place, and stopped adds true above them. The ostack
    // array in the error record holds the same two values, without the true.
    EXPECT_EQ(Stack(), "1 0 true");
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    PSObject ostack = ErrorEntry("ostack");
    ASSERT_EQ(PS_typeof(ostack), PS_ARRAY);
    ASSERT_EQ(ostack.length, 2u);
    EXPECT_EQ(ostack.value.array[0].value.integer, 1);
    EXPECT_EQ(ostack.value.array[1].value.integer, 0);
}

TEST_F(PsExec, StoppedGivesFalseForNormalEndAndTrueForStop) {
    ASSERT_EQ(Execute({Proc({I(1)}), X("stopped"), Proc({X("stop"), I(9)}), X("stopped")}), 0);
    EXPECT_EQ(Stack(), "1 false true");
}

TEST_F(PsExec, SmallestIntegerDividedByMinusOneWraps) {
    // The true quotient 2147483648 does not fit in 32 bits, and the plain division would overflow
    // in C++. The expected results are the wrapped quotient and remainder 0.
    ASSERT_EQ(Execute({I(INT_MIN), I(-1), X("idiv"), I(INT_MIN), I(-1), X("mod")}), 0);
    EXPECT_EQ(Stack(), "-2147483648 0");
}

TEST_F(PsExec, EndlessRecursionRaisesExecstackoverflow) {
    MessageCapture quiet;
    PSObject f = X("f");
    EXPECT_EQ(Execute({L("f"), Proc({f}), X("def"), f}), PSE_execstackoverflow);
    EXPECT_EQ(LastErrorName(), "execstackoverflow");
    EXPECT_EQ(PS_ExecDepth(), 0);
    // The interpreter is usable afterwards.
    PS_ocount = 0;
    ASSERT_EQ(Execute({I(2), I(3), X("add")}), 0);
    EXPECT_EQ(Stack(), "5");
}

TEST_F(PsExec, RecursionIsCaughtByStopped) {
    MessageCapture quiet;
    ASSERT_EQ(Execute({L("g"), Proc({X("g")}), X("def"), Proc({X("g")}), X("stopped")}), 0);
    EXPECT_EQ(Stack(), "true");
}

TEST_F(PsExec, FullOperandStackRaisesStackoverflowAndDropsFive) {
    PS_ocount = PS_OSTACK_EXEC_LIMIT;
    // The slots are filled directly, so the single push of 1 is what meets the limit.
    for (int i = 0; i < PS_ocount; ++i) PS_ostack[i] = I(i);
    EXPECT_EQ(Execute({I(1)}), PSE_stackoverflow);
    EXPECT_EQ(PS_ocount, PS_OSTACK_EXEC_LIMIT - 5);
}

TEST_F(PsExec, PopMissOfNumberReaderGivesTypecheckAndKeepsOperands) {
    MessageCapture messages;
    EXPECT_EQ(Execute({S("abc"), I(2), X("sub")}), PSE_typecheck);
    EXPECT_EQ(Stack(), "(abc) 2");
    EXPECT_TRUE(messages.contains("Non float value: stringtype for operator: sub"));
}

TEST_F(PsExec, ErrordictProcedureThatPopsResumesAfterTheOperator) {
    PS_def(PS_errordict, PSE_undefinedresult, Proc({X("pop")}));
    // The handler is called with the failing object on top of the operands. pop removes it,
    // leaving 5 0, and as the handler ends normally the run goes on to 42.
    ASSERT_EQ(Execute({I(5), I(0), X("idiv"), I(42)}), 0);
    EXPECT_EQ(Stack(), "5 0 42");
}

TEST_F(PsExec, ErrorhandlerReturnsTheErrorToTheFailingCaller) {
    // obj /undefinedresult .errorhandler, as a prolog's errordict entry does
    PS_def(PS_errordict, PSE_undefinedresult, Proc({L("undefinedresult"), X(".errorhandler")}));
    ASSERT_EQ(Execute({Proc({I(1), I(0), X("idiv")}), X("stopped")}), 0);
    EXPECT_EQ(Stack(), "1 0 true");
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    PSObject command = ErrorEntry("command");
    EXPECT_EQ(PS_typeof(command), PS_OPERATOR);
}

TEST_F(PsExec, ErrorInsideErrorProcedureIsRecordedNotRerun) {
    MessageCapture messages;
    // The handler pops the failing object and then causes a second typecheck by adding 1 to a
    // string. That one must not start the handler again, or the two would repeat without end.
    PS_def(PS_errordict, PSE_typecheck, Proc({X("pop"), S("x"), I(1), X("add")}));
    EXPECT_EQ(Execute({S("y"), I(1), X("sub")}), PSE_typecheck);
    EXPECT_TRUE(messages.contains("ERROR: ignore recursive calling error handler for typecheck"));
}

TEST_F(PsExec, NonProcedureErrorHandlerIsIgnored) {
    MessageCapture messages;
    PS_def(PS_errordict, PSE_stackunderflow, I(3));
    EXPECT_EQ(Execute({X("pop")}), PSE_stackunderflow);
    EXPECT_TRUE(messages.contains("ERROR: ignore invalid type error handler for stackunderflow"));
}

TEST_F(PsExec, EstackRunsFromFailingOperatorOutwards) {
    ASSERT_EQ(Execute({L("inner"), Proc({I(1), I(0), X("div")}), X("def"),
                   L("outer"), Proc({X("inner")}), X("def"), X("outer")}),
              PSE_undefinedresult);
    PSObject estack = ErrorEntry("estack");
    ASSERT_EQ(PS_typeof(estack), PS_ARRAY);
    ASSERT_EQ(estack.length, 3u);
    // The failing operator as it stood in the innermost procedure: a name.
    EXPECT_STREQ(PS_namestring(static_cast<int32_t>(estack.value.array[0].value.word)), "div");
    EXPECT_STREQ(PS_namestring(static_cast<int32_t>(estack.value.array[1].value.word)), "inner");
    EXPECT_STREQ(PS_namestring(static_cast<int32_t>(estack.value.array[2].value.word)), "outer");
}

TEST_F(PsExec, IfAndIfelseRunTheChosenBranch) {
    ASSERT_EQ(Execute({B(true), Proc({I(1)}), X("if"), B(false), Proc({I(2)}), X("if"),
                   B(false), Proc({I(3)}), Proc({I(4)}), X("ifelse")}),
              0);
    EXPECT_EQ(Stack(), "1 4");
    EXPECT_EQ(Execute({I(1), Proc({}), X("if")}), PSE_typecheck);
    // The failed if leaves its operands in place, above the 1 4 of the first run.
    EXPECT_EQ(Stack(), "1 4 1 {proc}");
}

TEST_F(PsExec, ExitOutsideALoopEndsWithInvalidexit) {
    EXPECT_EQ(Execute({Proc({X("exit"), I(1)}), X("exec"), I(2)}), PSE_invalidexit);
    EXPECT_EQ(Stack(), "");
}

TEST_F(PsExec, ExecLeavesLiteralsAndRunsExecutables) {
    ASSERT_EQ(Execute({I(3), X("exec"), Proc({I(4)}), X("exec")}), 0);
    EXPECT_EQ(Stack(), "3 4");
}

// An executable file runs token by token and is closed at its end; while
// it runs it is currentfile, so a procedure can read the bytes that follow
// its name, as Type 1 fonts read their charstrings.
TEST_F(PsExec, ExecutableFileRunsAsCurrentfileAndIsClosedAtItsEnd) {
    // rd makes a string of the given length and fills it from the running file. After 3 rd, the
    // one space that ends the token is used up, so readstring takes xyz and the scanner goes on
    // with 4 5 add.
    const std::string text = "/rd {string currentfile exch readstring pop} def 3 rd xyz 4 5 add";
    // dup keeps a second reference to the file under the one that runs. The run leaves the file,
    // (xyz) and 9; 3 -1 roll lifts the file to the top, where status gives false.
    ASSERT_EQ(Execute({S(text), I(0), S(""), L("SubFileDecode"), X("filter"), X("dup"), X("cvx"), X("exec"),
                       I(3), I(-1), X("roll"), X("status")}),
              0);
    EXPECT_EQ(Stack(), "(xyz) 9 false");
    // An error inside stops the run and comes back to the caller, the file
    // left open.
    PS_ocount = 0;
    ASSERT_EQ(Execute({S("1 0 idiv 7"), I(0), S(""), L("SubFileDecode"), X("filter"), X("dup"), X("cvx"),
                       Proc({X("exec")}), X("stopped")}),
              0);
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    EXPECT_EQ(Stack(), "-filetype- 1 0 true");
    // The three pops take true, 0 and 1 and uncover the file, whose status is still true.
    ASSERT_EQ(Execute({X("pop"), X("pop"), X("pop"), X("dup"), X("status"), X("exch"), X("closefile")}), 0);
    EXPECT_EQ(Stack(), "true");
    PS_ocount = 0;
}

TEST_F(PsExec, FileThatRunsItselfAgainRaisesExecstackoverflow) {
    MessageCapture quiet;
    std::string again;
    // Each line enters the same file one level deeper and is used up by doing so, so there must be
    // more lines than the depth limit or the file would end first.
    for (int i = 0; i < PS_MAX_EXEC_DEPTH + 100; ++i) again += "currentfile cvx exec\n";
    ASSERT_EQ(Execute({L("f"), S(again), I(0), S(""), L("SubFileDecode"), X("filter"), X("def"), X("f"), X("cvx"),
                       Proc({X("exec")}), X("stopped")}),
              0);
    EXPECT_EQ(LastErrorName(), "execstackoverflow");
    EXPECT_EQ(PS_ExecDepth(), 0);
    PS_ocount = 0;
    ASSERT_EQ(Execute({X("f"), X("closefile"), I(2), I(3), X("add")}), 0);
    EXPECT_EQ(Stack(), "5");
    PS_ocount = 0;
}

// A family of two operators: index 1 pushes 99; index 2 fails after
// popping its operand, as the dispatcher protocol allows.
int32_t two_operator_dispatch(int index, PSExecFrame* frame, PSObject* object) {
    int entry = PS_ocount;
    switch (index) {
    case 1:
        PS_push_int(99);
        return 0;
    case 2:
        PS_pop("test");
        // PS_pop lowers the count but leaves the slot's content, so setting the count back
        // restores the 5.
        PS_ocount = entry;
        return PS_error(PSE_rangecheck, frame, object);
    default:
        PS_ocount = entry;
        return PS_error(PSE_unregistered, frame, object);
    }
}

TEST_F(PsExec, FamilyOperatorsDispatchByValue) {
    PSOpFamily saved = PS_Families[0];
    PSOpFamily* saved_table = PS_Families;
    int saved_count = PS_FamilyCount;
    // Slot 0 keeps the core family and the new one takes slot 1. An operator's value is family *
    // 256 + index, so 257 is index 1 of the new family, and 1281 asks for family 5, beyond the
    // count of 2.
    PSOpFamily table[2] = {saved, {nullptr, nullptr, two_operator_dispatch, nullptr, nullptr, nullptr}};
    PS_Families = table;
    PS_FamilyCount = 2;
    int32_t pushed = Execute({PS_make_operator(256 + 1)});
    int32_t failed = Execute({I(5), PS_make_operator(256 + 2)});
    int32_t unknown = Execute({PS_make_operator(256 + 7)});
    int32_t no_family = Execute({PS_make_operator(5 * 256 + 1)});
    // table is a local array, so the global pointer must lead back to the old table before this
    // function returns.
    PS_Families = saved_table;
    PS_FamilyCount = saved_count;
    EXPECT_EQ(pushed, 0);
    EXPECT_EQ(failed, PSE_rangecheck);
    EXPECT_EQ(unknown, PSE_unregistered);
    EXPECT_EQ(no_family, PSE_unregistered);
    EXPECT_EQ(Stack(), "99 5");
}

TEST_F(PsExec, CoreOperatorWithoutBodyIsUnregistered) {
    EXPECT_EQ(Execute({I(1), PS_make_operator(55)}), PSE_unregistered);  // store
    EXPECT_EQ(Stack(), "1");
}

TEST_F(PsExec, DeleteMarkerIsAStrangeObject) {
    MessageCapture messages;
    EXPECT_EQ(Execute({PS_make(PS_DELETE)}), PSE_unregistered);
    EXPECT_TRUE(messages.contains("Strange object type"));
}

}  // namespace
