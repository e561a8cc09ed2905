// The resource operators over the categories of the kernel's prolog.
#include "filter_test_support.h"

using namespace pstest;

namespace {

// Runs resource operators as program text and checks the error and the stack. The first test is a
// table over the prolog's categories and over attempts to define new ones; the second follows one
// category through being complete, losing a procedure, and not existing at all. Resources defined
// by one row aren't removed before the next, so rows use names of their own.
class ResourceOps : public Streams {
protected:
    void SetUp() override {
        Streams::SetUp();
        PS_ocount = 0;
    }
};

// An empty stack text means that the stack isn't compared, not that it must be empty.
struct ResourceCase {
    const char* program;
    int32_t error;
    const char* stack;
};

// In the resourceforall row the pattern (R5?) takes R5x and R5y but not R6, so two names lie above
// the mark and counttomark adds 2. The next row leaves by exit at the first resource and must find
// nothing left over above its mark.
TEST_F(ResourceOps, CategoriesOfTheProlog) {
    const ResourceCase cases[] = {
        {"/R1 << /a 1 >> /ProcSet defineresource /a get /R1 /ProcSet findresource /a get", 0, "1 1"},
        {"/R2 /ProcSet resourcestatus", 0, "false"},
        {"/R3 5 /Generic defineresource pop /R3 /Generic resourcestatus 3 1 roll pop pop", 0, "true"},
        {"/R4 6 /Generic defineresource pop /R4 /Generic undefineresource /R4 /Generic resourcestatus", 0, "false"},
        {"/R5x 1 /Form defineresource pop /R5y 2 /Form defineresource pop /R6 3 /Form defineresource pop "
         "mark (R5?) { cvn } 10 string /Form resourceforall counttomark", 0, "-mark- /R5x /R5y 2"},
        {"mark (*) { pop exit } 10 string /Form resourceforall counttomark", 0, "-mark- 0"},
        {"/ProcSet /Category findresource /Category get", 0, "/ProcSet"},
        {"/Nothing /ProcSet findresource", PSE_undefinedresource, "/Nothing /ProcSet"},
        {"/R7 1 /NoSuchCategory findresource", PSE_undefined, "/R7 1 /NoSuchCategory"},
        // A category needs the four procedures.
        {"/Mine << /DefineResource {} >> /Category defineresource", PSE_typecheck, ""},
        {"(Mine) << >> /Category defineresource", PSE_typecheck, ""},
        // One without ResourceForAll is returned but not entered.
        {"/Mine << /DefineResource {} /UndefineResource {} /FindResource {} /ResourceStatus {} >> "
         "/Category defineresource pop 1 /Mine findresource", PSE_undefined, ""},
        {"/Mine2 << /DefineResource {} /UndefineResource {} /FindResource {} /ResourceStatus {} >> "
         "/Category defineresource pop 1 2 3 /Mine2 resourceforall", PSE_undefined, ""},
    };
    for (const ResourceCase& c : cases) {
        // Failing rows leave operands behind, which would otherwise appear in the next row's
        // stack.
        PS_ocount = 0;
        EXPECT_EQ(RunText(c.program), c.error) << c.program;
        if (*c.stack) {
            EXPECT_EQ(Stack(), c.stack) << c.program;
        }
    }
}

TEST_F(ResourceOps, ACategoryWithoutTheProcedureIsUnregistered) {
    MessageCapture messages;
    // The category has all five procedures, so it is entered and can be found. Its FindResource
    // pushes (found) without taking the key, which is why /k remains below it.
    ASSERT_EQ(RunText("true setglobal /Partial << /DefineResource { pop } /UndefineResource { pop } "
                      "/FindResource { (found) } /ResourceStatus { pop false } /ResourceForAll {} >> "
                      "/Category defineresource pop false setglobal /k /Partial findresource"), 0);
    EXPECT_EQ(Stack(), "/k (found)");
    PS_ocount = 0;
    // Takes the procedure out of the category after it was entered. A known category that lacks a
    // procedure gives unregistered, whereas the unknown one further down gives undefined and a
    // warning.
    EXPECT_EQ(RunText("/Partial /Category findresource /ResourceForAll undef 1 2 3 /Partial resourceforall"),
              PSE_unregistered);
    PS_ocount = 0;
    EXPECT_EQ(RunText("/k /UnknownCategory findresource"), PSE_undefined);
    EXPECT_TRUE(messages.contains("WARNING: Unknown Category UnknownCategory"));
}

}  // namespace
