// The family as the interpreter sees it: its operators by name, the start
// values of its tables and parameters, and the errors every operator
// raises with the operand stack left as it was.
#include <string>

#include "editor/psedit_family.h"
#include "editor/tests/psedit_fixture.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/optparam.h"

namespace {

using PSEditFamily = PSEditTest;

// The fixture puts the family in slot 1 of its array, and the operator in row r is expected to
// carry the word 256 + r, so row 3 gives 259. Inserting or moving a row changes that number for
// the rows after it, and the index stored in each must follow.
TEST_F(PSEditFamily, EveryRowIsItsIndexAndAnOperatorOfTheFamily) {
    int rows = 0;
    for (; PSEdit_OpNames[rows].name; ++rows) {
        EXPECT_EQ(PSEdit_OpNames[rows].index, static_cast<uint32_t>(rows));
        PSObject* o = PS_lookup(PS_systemdict, PS_intern(PSEdit_OpNames[rows].name, 1));
        // The lookup has to stop the test when it finds nothing, because the next lines read
        // through the pointer.
        ASSERT_NE(o, nullptr) << PSEdit_OpNames[rows].name;
        EXPECT_EQ(PS_typeof(*o), PS_OPERATOR) << PSEdit_OpNames[rows].name;
        EXPECT_EQ(o->value.word, 256u + rows) << PSEdit_OpNames[rows].name;
    }
    // The rows were counted up to the one with a null name. The count must equal the constant,
    // since the next loop indexes the same table by it.
    EXPECT_EQ(rows, PSEDIT_OPERATORS);
    // The two operators without a body are the only ones.
    for (int i = 0; i < PSEDIT_OPERATORS; ++i) {
        const std::string name = PSEdit_OpNames[i].name;
        EXPECT_EQ(PSEdit_HasBody(i), name != "setviewsize" && name != "copytoTeXinput") << name;
    }
    // ErrorOf also compares the stack before and after, so the name comes back only if the empty
    // stack stayed empty.
    EXPECT_EQ(ErrorOf("", "setviewsize"), "unregistered");
    EXPECT_EQ(ErrorOf("", "copytoTeXinput"), "unregistered");
    // The family's file ran after its init.
    EXPECT_EQ(Eval("/PSEditStarted load"), "true");
}

TEST_F(PSEditFamily, StartValuesOfTablesAndParameters) {
    // Names ending in + reach tables of 65535 entries, so 65534 is the last valid index, while the
    // plain and - names reach 256. The clipboard row leaves two tables: entry 256 of the upper one
    // is 0, and after the exch the lower one gives entry 233 and its length, hence "0 233 258".
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"catcode 255 get catcode+ 65 get", "12 11"},
        {"catcode 92 get catcode 37 get catcode 32 get catcode 9 get", "0 14 10 10"},
        {"catcode 123 get catcode+ 233 get catcode+ length catcode length", "12 12 65535 256"},
        {"catcode- 65 get catcode- length", "0 256"},
        {"uccode 97 get lccode+ 65534 get uccode+ length", "97 65534 65535"},
        {"uccode- 97 get lccode- length", "0 256"},
        {"displaymapping 256 get", "0"},
        {"clipboardmappings 256 get exch dup 233 get exch length", "0 233 258"},
        {"currentscrollmargins currentlinebreakmarks", "2 5 182 133"},
        {"currentbufferdefaults", "-mark- 576 72 32 16"},
        {"currentspelldict currentsyntaxdict currentaccentsdict currentshortcuts", "null null null null"},
    };
    // Eval empties the stack after each program, so a row sees its own results and nothing from
    // the row before.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
    // Each name must already be registered as a parameter; a result below zero would mean it was
    // not found.
    for (const char* name : {"BackupCopies", "SpellTarget", "SpellHighlighting", "SpellMinWordLen",
                             "SpellHandleAbbrevs", "SpellComments"})
        EXPECT_GE(PS_findoptparam(PS_intern(name, 1)), 0) << name;
}

// A put through catcode has to show when the same code is read through catcode+. If either
// operator handed out a copy, the second read would still give the start value 12.
TEST_F(PSEditFamily, TablesAreChangedInPlace) {
    // Storing 2 into the encoding mode switches the character columns to UTF-8.
    EXPECT_EQ(Eval("catcode 123 1 put catcode+ 123 get"), "1");
    // A put leaves nothing on the stack, hence the empty result. The mode stays set for the next
    // Eval and is put back to 0 by TearDown.
    EXPECT_EQ(Eval("displaymapping 256 2 put"), "");
    // The inserted text has three characters in four bytes, the middle one taking bytes 1 and 2.
    // Character column 2 is therefore byte column 3, which getcursor reports, while getcursor+
    // gives 2 again. In the same way shift+ by 2 lands on byte 3 and shift by 2 on byte 2.
    EXPECT_EQ(Eval("(*u*) loadbuffer pop 0 0 (a\\303\\251b) insert pop pop 0 0 0 0 0 0 attachview "
                   "0 2 setcursor+ getcursor getcursor+ 0 0 2 shift+ 0 0 2 shift"),
              "0 3 0 2 0 3 0 2");
}

// An operator that fails leaves the operands as they were and raises the
// error by name.
TEST_F(PSEditFamily, ErrorsLeaveTheStackAsItWas) {
    // The setup runs before the operands are pushed, and what it leaves on the stack is dropped by
    // ErrorOf. The operands must run without an error of their own, otherwise the row reports
    // "operands failed" instead of the operator's error.
    struct Case {
        const char* setup;
        const char* operands;
        const char* op;
        const char* error;
    } cases[] = {
        {"", "", "linelength", "stackunderflow"},
        {"", "(x)", "linelength", "typecheck"},  // the type before the buffer
        {"", "3", "linelength", "nobuffer"},
        {"", "", "getcursor", "nowindow"},
        {"", "1 2", "setregion", "stackunderflow"},
        {"(*b*) loadbuffer pop", "", "getcursor", "nowindow"},
        {"(*b*) loadbuffer pop", "7 0", "setlinemarker", "rangecheck"},
        {"(*b*) loadbuffer pop", "0 0 (p) 0 (short)", "buffersearch", "typecheck"},
        {"(*b*) loadbuffer pop", "0 0 1 0 (p) 0 100 string", "searchtext", "rangecheck"},
        {"(*b*) loadbuffer pop", "0 0 1 0 (p) 0 300 unistring", "searchtext", "rangecheck"},
        {"(*b*) loadbuffer pop", "0 0 /name", "insert", "typecheck"},
        {"(*b*) loadbuffer pop bufferflags 4 or setbufferflags", "0 0 (x)", "insert", "protectedbuffer"},
        {"(*b*) loadbuffer pop bufferflags 4 or setbufferflags", "0 0 0 1", "delete", "protectedbuffer"},
        {"(*b*) loadbuffer pop bufferflags 4 or setbufferflags", "0 0 (/etc/hostname)", "insertfile",
         "protectedbuffer"},
        {"(*b*) loadbuffer pop bufferflags 4 or setbufferflags", "0 0", "insertclipboard", "protectedbuffer"},
        {"(*b*) loadbuffer pop", "0 0 (/no/such/file)", "insertfile", "undefinedfilename"},
        {"(*b*) loadbuffer pop (*c*) loadbuffer pop", "(*b*)", "renamebuffer", "ioerror"},
        {"(*b*) loadbuffer pop 0 0 0 0 0 0 attachview", "", "getregion", "rangecheck"},
        {"", "-1 3", "setscrollmargins", "rangecheck"},
        {"", "1 -3", "setlinebreakmarks", "rangecheck"},
        {"", "1 2 3", "setbufferdefaults", "stackunderflow"},
        {"", "1 2 3 4 5", "setbufferdefaults", "unmatchedmark"},
        {"", "mark (x)", "setbufferdefaults", "typecheck"},
        {"", "[1]", "sethilightdict", "typecheck"},
        {"", "{}", "forallviews", "nobuffer"},
        {"", "(notproc)", "forallbuffers", "typecheck"},
        {"", "<< /a 1 >>", "selectview", "typecheck"},
        {"", "0 0 0", "searchTeXgroup", "stackunderflow"},
        {"", "0 0 0 (x)", "checkTeXgroups", "typecheck"},
        {"(*b*) loadbuffer pop", "0 0 0 0 (odd)", "skipTeXoptarg", "rangecheck"},
        {"(*b*) loadbuffer pop", "0 0 0 0 1", "scanLaTeXtabularcolspec", "rangecheck"},
        {"", "", "exitserver", "exitserver"},
    };
    // Rows with an empty setup rely on there being no buffer at all, as "{} forallviews" does when
    // it expects nobuffer, so a row must not inherit buffers from an earlier one.
    for (const Case& c : cases) {
        // A setup that fails ends the test, because the error compared next would then come from
        // the wrong state.
        ASSERT_EQ(Run(c.setup), 0) << c.setup;
        EXPECT_EQ(ErrorOf(c.operands, c.op), c.error) << c.setup << " | " << c.operands << " " << c.op;
        // Resetting by hand gives each row a new start inside one test. TearDown comes first to
        // match the SetUp already done, and the last SetUp is matched by the framework's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

// The operator does not fail: it leaves 0 as its result and posts a message beside it.
TEST_F(PSEditFamily, DefaultCodePageIsReported) {
    EXPECT_EQ(Eval("defaultcodepage"), "0");
    EXPECT_TRUE(Posted("ERROR: defaultcodepage yet not implemented"));
}

}  // namespace
