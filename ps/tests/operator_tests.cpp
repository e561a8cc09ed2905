// Stack, arithmetic, relational and bitwise operators, as tables of
// programs and the stack they leave.
#include <climits>
#include <cmath>
#include <vector>

#include "kernel_fixture.h"
#include "ps/matherr.h"

using namespace pstest;

namespace {

// Runs short token programs through PS_exec and compares three things: the printed operand stack,
// the returned code and the recorded error name. The rows of cases() feed one loop that clears the
// kernel's state before a row, so rows don't depend on their order. Failing rows expect their
// operands back on the stack, which pins down that an operator checks before it consumes. The
// remaining tests cover what a table of stacks can't show well: messages of the math error hook,
// the sign of random numbers, and equality of arrays built by hand.
class PsKernel : public Kernel {};

// One row: the tokens are run as one program, and the stack is written bottom first, as Stack()
// prints it. For a failing row the stack lists the operands that the operator left in place.
struct Case {
    const char* what;
    std::vector<PSObject> program;
    const char* stack;    // expected stack after the run
    const char* error;    // expected error name, or "" for success
};

// Built when the test calls it, so the object helpers run after the fixture's set-up and not
// during static initialisation. Some rows need working out. Roll counts wrap: 7 over 5 elements is
// 2, so 4 and 5 move to the bottom, and -8 over 5 comes to the same 2. Shift counts wrap at 32: 1
// shifted by 33 gives 2, while shifting by 31 reaches the sign bit and gives -2147483648. A shift
// of -8 by -1 keeps the sign and gives -4. The product 65536 * 65536 is 4294967296, too large for
// 32 bits, hence a real.
std::vector<Case> cases() {
    // One mark object serves several rows: compared with itself, and as the bottom marker for
    // counttomark and cleartomark.
    PSObject m = PS_make_mark();
    return {
        // Integer results beyond 32 bits are reals; at the edges they stay
        // integers.
        {"add beyond the integers", {I(INT_MAX), I(1), X("add"), X("dup"), X("type")}, "2.14748e+09 realtype", ""},
        {"add to the largest", {I(INT_MAX - 1), I(1), X("add"), X("dup"), X("type")}, "2147483647 integertype", ""},
        {"sub beyond the integers", {I(INT_MIN), I(1), X("sub"), X("dup"), X("type")}, "-2.14748e+09 realtype", ""},
        {"sub to the smallest", {I(INT_MIN + 1), I(1), X("sub"), X("dup"), X("type")}, "-2147483648 integertype", ""},
        {"mul beyond the integers", {I(65536), I(65536), X("mul"), X("dup"), X("type")}, "4.29497e+09 realtype", ""},
        {"mul of the largest", {I(INT_MAX), I(INT_MAX), X("mul")}, "4.61169e+18", ""},
        {"mul to the smallest", {I(-65536), I(32768), X("mul"), X("dup"), X("type")}, "-2147483648 integertype", ""},
        {"mixed add is real", {I(1), R(0.5f), X("add")}, "1.5", ""},
        {"div is real", {I(1), I(3), X("div")}, "0.333333", ""},
        {"div by tiny", {I(1), R(1e-21f), X("div")}, "1 1e-21", "undefinedresult"},
        {"idiv truncates", {I(-7), I(2), X("idiv")}, "-3", ""},
        {"idiv by zero", {I(1), I(0), X("idiv")}, "1 0", "undefinedresult"},
        {"idiv of reals", {R(1), I(2), X("idiv")}, "1 2", "typecheck"},
        {"mod sign of a", {I(-7), I(2), X("mod")}, "-1", ""},
        {"mod by zero", {I(7), I(0), X("mod")}, "7 0", "undefinedresult"},
        {"abs of smallest is real", {I(INT_MIN), X("abs"), X("dup"), X("type")}, "2.14748e+09 realtype", ""},
        {"neg of smallest is real", {I(INT_MIN), X("neg"), X("dup"), X("type")}, "2.14748e+09 realtype", ""},
        {"neg of largest", {I(INT_MAX), X("neg"), X("dup"), X("type")}, "-2147483647 integertype", ""},
        {"neg real", {R(2.5f), X("neg")}, "-2.5", ""},
        {"real mul overflow", {R(3e38f), R(10), X("mul")}, "3e+38 10", "undefinedresult"},
        {"real mul overflow of equals", {R(1e30f), R(1e30f), X("mul")}, "1e+30 1e+30", "undefinedresult"},
        {"real mul of infinity", {R(INFINITY), R(2), X("mul")}, "inf 2", "undefinedresult"},
        {"real mul invalid", {R(INFINITY), R(0), X("mul")}, "inf 0", "undefinedresult"},
        {"real mul underflow is zero", {R(1e-30f), R(1e-30f), X("mul")}, "0", ""},
        {"real mul", {R(0.1f), I(3), X("mul")}, "0.3", ""},
        {"div by integer zero", {I(1), I(0), X("div")}, "1 0", "undefinedresult"},
        {"rounding keeps types", {I(3), X("ceiling"), R(2.5f), X("round"), R(-2.5f), X("truncate"), R(-2.5f), X("floor")},
         "3 3 -2 -3", ""},
        {"sqrt negative", {I(-1), X("sqrt")}, "-1", "rangecheck"},
        {"sqrt", {I(9), X("sqrt")}, "3", ""},
        {"atan 0 0", {I(0), I(0), X("atan")}, "0 0", "undefinedresult"},
        {"atan quadrants", {I(0), I(-1), X("atan"), I(-1), I(0), X("atan")}, "180 270", ""},
        {"ln of zero", {I(0), X("ln")}, "0", "rangecheck"},
        {"log", {I(100), X("log")}, "2", ""},
        {"exp", {I(2), I(10), X("exp")}, "1024", ""},
        {"cos sin", {I(0), X("cos"), I(90), X("sin")}, "1 1", ""},
        {"rrand", {X("rrand")}, "1", ""},
        {"add underflow", {I(1), X("add")}, "1", "stackunderflow"},
        {"add of a string", {I(1), S("a"), X("add")}, "1 (a)", "typecheck"},
        {"eq real tolerance", {R(1.0f), R(1.000001f), X("eq"), R(1.0f), R(1.0001f), X("eq"), I(1), R(1.0f), X("eq")},
         "true false true", ""},
        {"name equals string", {L("abc"), S("abc"), X("eq"), S("abd"), L("abc"), X("ne")}, "true true", ""},
        {"marks and nulls equal", {m, m, X("eq")}, "true", ""},
        {"eqcase", {S("AbC"), S("aBc"), X("eqcase"), S(""), S(""), X("eqcase")}, "true true", ""},
        {"eqcase needs strings", {S("a"), I(1), X("eqcase")}, "(a) 1", "typecheck"},
        {"ge mixed numbers", {I(2), R(1.5f), X("ge"), I(1), I(1), X("gt")}, "true false", ""},
        {"lt strings", {S("ab"), S("abc"), X("lt"), S("b"), S("abc"), X("le")}, "true false", ""},
        {"lt of name", {L("a"), L("b"), X("lt")}, "/a /b", "typecheck"},
        {"and or xor", {I(12), I(10), X("and"), I(12), I(10), X("or"), I(12), I(10), X("xor")}, "8 14 6", ""},
        {"boolean logic", {B(true), B(false), X("or"), B(true), X("not")}, "true false", ""},
        {"not integer", {I(0), X("not")}, "-1", ""},
        {"and mixed", {B(true), I(1), X("and")}, "true 1", "typecheck"},
        {"bitshift", {I(-8), I(-1), X("bitshift"), I(1), I(33), X("bitshift"), I(1), I(31), X("bitshift")},
         "-4 2 -2147483648", ""},
        {"roll positive", {I(1), I(2), I(3), I(3), I(1), X("roll")}, "3 1 2", ""},
        {"roll negative", {I(1), I(2), I(3), I(3), I(-1), X("roll")}, "2 3 1", ""},
        {"roll more than its count", {I(1), I(2), I(3), I(4), I(5), I(5), I(7), X("roll")}, "4 5 1 2 3", ""},
        {"roll back more than its count", {I(1), I(2), I(3), I(4), I(5), I(5), I(-8), X("roll")}, "4 5 1 2 3", ""},
        {"roll too deep", {I(1), I(3), I(1), X("roll")}, "1 3 1", "stackunderflow"},
        {"roll negative count", {I(1), I(-1), I(1), X("roll")}, "1 -1 1", "rangecheck"},
        {"copy", {I(1), I(2), I(2), X("copy")}, "1 2 1 2", ""},
        {"copy negative", {I(1), I(-1), X("copy")}, "1 -1", "rangecheck"},
        {"index", {I(5), I(6), I(1), X("index")}, "5 6 5", ""},
        {"index out of range", {I(5), I(1), X("index")}, "5 1", "rangecheck"},
        {"exch dup pop", {I(1), I(2), X("exch"), X("dup"), I(3), X("pop")}, "2 1 1", ""},
        {"counttomark and cleartomark", {I(0), m, I(1), I(2), X("counttomark"), X("cleartomark")}, "0", ""},
        {"cleartomark without mark", {I(1), X("cleartomark")}, "1", "unmatchedmark"},
        {"count and clear", {I(1), I(2), X("count"), X("clear"), I(9)}, "9", ""},
    };
}

TEST_F(PsKernel, OperatorsLeaveTheExpectedStack) {
    // Lives for the whole loop; its lines aren't examined, since this test judges errors by the
    // returned code and the error record.
    MessageCapture quiet;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // A failing row leaves its operands behind, and they would show up in the next row's stack
        // without this.
        PS_ResetStacks();
        // Empties the error record, so that LastErrorName() tells of this row and not of an
        // earlier one.
        PS_dollar_error->length = 0;
        int32_t result = PS_exec(c.program.data(), static_cast<int>(c.program.size()), nullptr);
        // Compared for failing rows as well, before the branch on the outcome.
        EXPECT_EQ(Stack(), c.stack);
        if (*c.error) {
            // PS_exec hands back the error as the index of its interned name, so the expected text
            // is interned to compare. The next check looks at the recorded error, which is a
            // separate path from the return value.
            EXPECT_EQ(result, PS_intern(c.error, -1));
            EXPECT_EQ(LastErrorName(), c.error);
        } else {
            EXPECT_EQ(result, 0) << "failed with " << LastErrorName();
        }
    }
}

// An error of the math library's pow is posted by the math error hook and
// the result is 0; results the library computes without an error pass.
TEST_F(PsKernel, MathLibraryErrorsArePostedAndGiveZero) {
    // The first three rows fail inside pow: a root of a negative number, a pole at zero, and 10 to
    // the 400th, beyond the range of a double. The last three show that a negative base with a
    // whole exponent and 0 to the 0 are ordinary results.
    const struct {
        std::vector<PSObject> program;
        const char* stack;
        const char* message;  // "" for none
    } table[] = {
        {{I(-1), R(0.5f), X("exp")}, "0", "ERROR: MathError: pow(-1,0.5): DOMAIN"},
        {{I(0), I(-1), X("exp")}, "0", "ERROR: MathError: pow(0,-1): SING"},
        {{I(10), I(400), X("exp")}, "0", "ERROR: MathError: pow(10,400): OVERFLOW"},
        {{I(-2), I(3), X("exp")}, "-8", ""},
        {{I(4), R(0.5f), X("exp")}, "2", ""},
        {{I(0), I(0), X("exp")}, "1", ""},
    };
    for (const auto& row : table) {
        // Made anew for a row, so that the exact comparison of lines below can't see messages of
        // the row before.
        MessageCapture messages;
        PS_ResetStacks();
        // Zero is expected even where pow fails: a math error becomes a message and the program
        // goes on, without a PostScript error.
        EXPECT_EQ(PS_exec(row.program.data(), static_cast<int>(row.program.size()), nullptr), 0);
        EXPECT_EQ(Stack(), row.stack);
        // Compares the full list, so a second message in the same run would fail the row too.
        if (*row.message) EXPECT_EQ(messages.lines(), std::vector<std::string>{row.message});
        else EXPECT_TRUE(messages.lines().empty()) << messages.lines()[0];
    }
    // The hook leaves the result of a total loss of significance alone.
    PSMathException loss{PS_MATH_TLOSS, "sin", 1e30, 0, 0.25};
    MessageCapture messages;
    EXPECT_EQ(PS_matherr(&loss), 1);
    // 0.25 is deliberately not 0, the value the failing pow rows end with, so a hook that cleared
    // the result would be noticed.
    EXPECT_EQ(loss.retval, 0.25);
    EXPECT_TRUE(messages.contains("ERROR: MathError: sin(1e+30,0): TLOSS"));
}

TEST_F(PsKernel, RandStaysNonNegative) {
    // The seed is fixed, which makes a failure repeatable, and srand must take it off the stack
    // for the count below to be 200.
    std::vector<PSObject> program = {I(12345), X("srand")};
    for (int i = 0; i < 200; ++i) program.push_back(X("rand"));
    ASSERT_EQ(PS_exec(program.data(), static_cast<int>(program.size()), nullptr), 0);
    // Stops the test on a wrong count, because the loop below reads the stack array directly up to
    // PS_ocount.
    ASSERT_EQ(PS_ocount, 200);
    // The field is signed, so a random number with its top bit set would appear here as negative.
    for (int i = 0; i < PS_ocount; ++i) EXPECT_GE(PS_ostack[i].value.integer, 0);
}

// Both operands are the same object, so even identity isn't enough for eq to say true here;
// compare with plain arrays in the next test.
TEST_F(PsKernel, PackedArraysAreNeverEqual) {
    PSObject packed = Proc({I(1)});
    // Assignment replaces the whole type field, in which PS_EXEC is a flag, so the object becomes
    // a literal packed array.
    packed.type = PS_PACKEDARRAY;
    ASSERT_EQ(Execute({packed, packed, X("eq")}), 0);
    EXPECT_EQ(Stack(), "false");
}

// The arrays a and b hold the same single element but come from separate Proc calls. Comparing a
// with itself gives true and a with b gives false, so contents don't count.
TEST_F(PsKernel, ArraysAreEqualByIdentity) {
    PSObject a = Proc({I(1)});
    a.type = PS_ARRAY;
    PSObject b = Proc({I(1)});
    b.type = PS_ARRAY;
    ASSERT_EQ(Execute({a, a, X("eq"), a, b, X("eq")}), 0);
    EXPECT_EQ(Stack(), "true false");
}

}  // namespace
