// The TeX scans and the spelling as the scripts call them through the
// family: positions in, positions and names out, procedures run per row.
#include <string>

#include "editor/tests/psedit_fixture.h"
#include "editor/text_buffer.h"

namespace {

// The category codes a TeX prolog sets beyond the family's start values.
// And the case of A-Z for the spelling, which reads the 8-bit pair.
constexpr const char* kTeXCatcodes =
    "catcode 123 1 put catcode 125 2 put catcode 36 3 put catcode 38 4 put "
    "catcode 35 6 put catcode 94 7 put catcode 95 8 put "
    "0 1 255 { lccode- exch dup put } for 0 1 255 { uccode- exch dup put } for "
    "65 1 90 { lccode- exch dup 32 add put } for 97 1 122 { uccode- exch dup 32 sub put } for ";

class PSEditTeX : public PSEditTest {
protected:
    // A scratch buffer holding text (PostScript string syntax) made current.
    void Buffer(const std::string& text) {
        ASSERT_EQ(Run(std::string(kTeXCatcodes) + "(*tex*) loadbuffer pop 0 0 (" + text + ") insert pop pop"), 0);
    }
};

TEST_F(PSEditTeX, GroupsAndCommands) {
    Buffer("\\\\textbf{bold} and {x{y}\\n  \\\\section{A} \\\\alphax");
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"0 8 0 12 searchTeXgroup", "0 0 0 13 2"},  // the inside of a group widens to its command
        {"0 0 0 24 checkTeXgroups", "1"},
        {"0 0 0 13 checkTeXgroups", "0"},
        {"1 0 1 30 scanTeXcommand", "1 10 (\\\\section) true"},
        {"1 10 1 30 scanTeXcommand", "false"},
        {"0 0 1 30 skipTeXargument", "false"},      // a backslash is no argument
        {"0 18 1 0 skipTeXargument", "false"},      // the group does not close before the end
        {"0 7 0 24 skipTeXargument", "0 13 true"},
        {"1 20 checkTeXcommand", "(\\\\alpha) true"},
        {"0 0 checkTeXcommand", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
    // A control word typed into letters gets its blank.
    EXPECT_EQ(Eval("1 20 insplitok 1 line"), "1 21 (  \\\\section{A} \\\\alpha x)");
    EXPECT_TRUE(Posted("Split merged tokens"));
    EXPECT_EQ(Eval("0 10 insplitok"), "0 10");
}

TEST_F(PSEditTeX, OptionalArguments) {
    Buffer("  [x{]}]y\\n(a)");
    EXPECT_EQ(Eval("0 0 1 3 ([]) skipTeXoptarg"), "0 8");
    EXPECT_EQ(Eval("1 0 1 3 ([]\\(\\)) skipTeXoptarg"), "1 3");
    EXPECT_EQ(Eval("1 0 1 3 ([]) skipTeXoptarg"), "1 0");  // no opener: the start
    EXPECT_EQ(Eval("0 2 0 6 ([]) skipTeXoptarg"), "0 2");  // not closed before the end
    EXPECT_TRUE(Posted("Can't find end of optional argument"));
}

TEST_F(PSEditTeX, TabularRowsRunTheProcedure) {
    Buffer("a & b\\\\\\\\ c & {d&e}\\\\\\\\\\nf");
    // Each row's boundaries are kept as an array; what the procedure leaves is dropped.
    const std::string collect =
        "/rows 8 array def /k 0 def "
        "{ counttomark array astore rows k 3 -1 roll put /k k 1 add def (junk) } ";
    EXPECT_EQ(Eval(collect + "0 0 1 1 5 -1 roll scanLaTeXtabular k rows 0 get aload pop rows 1 get aload pop "
                             "rows 2 get aload pop"),
              "3 0 0 0 3 0 7 0 7 0 11 0 19 0 19 1 1");
    // exit ends the scan quietly.
    EXPECT_EQ(Eval("/n 0 def 0 0 1 1 { /n n 1 add def exit } scanLaTeXtabular n"), "1");
    // Other errors end it with the error.
    EXPECT_EQ(Eval("{ 0 0 1 1 { 1 (x) add } scanLaTeXtabular } stopped"), "true");
    EXPECT_EQ(ErrorName(), "typecheck");
    // A body without a double backslash: one call, at its end.
    EXPECT_EQ(Eval("/n 0 def 1 0 1 1 { /n n 1 add def } scanLaTeXtabular n"), "1");
}

TEST_F(PSEditTeX, ColumnSpecifications) {
    Buffer("{lc|p{3cm}r}");
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"0 0 0 12 1 scanLaTeXtabularcolspec", "0 1 0 2"},
        {"0 0 0 12 2 scanLaTeXtabularcolspec", "0 2 0 3"},
        {"0 0 0 12 4 scanLaTeXtabularcolspec", "0 10 0 11"},
        {"0 0 0 12 5 scanLaTeXtabularcolspec", "error:rangecheck"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
}

TEST_F(PSEditTeX, LineParserSearch) {
    ASSERT_EQ(Run(kTeXCatcodes), 0);
    const std::string dict = "<< /LookupWord { (wrold) ne } >> ";
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"(Hello wrold) 0 DICT Parse-TeXLine", "6 11 true"},
        {"(Hello wrold) 11 DICT Parse-TeXLine", "false"},  // words ending before the column pass
        {"(Hello world) 0 DICT Parse-TeXLine", "false"},
        {"(Hello world) 0 Parse-TeXLine", "0 5 true"},    // no dictionary knows any word
        {"(Hello wrold) 0 DICT Parse-TeXLine pop pop pop ParsedWord dup length exch 0 get", "5 119"},
    };
    for (const Case& c : cases) {
        std::string program = c.program;
        size_t at = program.find("DICT");
        if (at != std::string::npos) program.replace(at, 4, dict);
        EXPECT_EQ(Eval(program), c.result) << c.program;
    }
    // In UTF-8 the columns are still byte offsets of the string (the codes
    // of the word are 5 to 10).
    EXPECT_EQ(Eval("displaymapping 256 2 put (caf\\303\\251 wrold) 0 " + dict + "Parse-TeXLine"), "6 11 true");
}

TEST_F(PSEditTeX, ScriptTablesAndSpelling) {
    ASSERT_EQ(Run(kTeXCatcodes), 0);
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"<< /x 1 >> setsyntaxdict currentsyntaxdict /x get", "1"},
        {"<< /y 2 >> setaccentsdict currentaccentsdict /y get", "2"},
        {"[ null [ (ab) ] ] setshortcuts currentshortcuts length", "2"},
        {"null setsyntaxdict currentsyntaxdict", "null"},
        {"[ (alpha) [ (beta) ] ] sethilightdict", ""},
        {"<< /LookupWord { (xyzzy) eq } >> setspelldict (xyzzy) checkword (Xyzzy) checkword (xyzy) checkword",
         "true true false"},
        {"mark 3 setspellparams (ab) checkword", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
    EXPECT_EQ(ErrorOf("5", "setsyntaxdict"), "typecheck");
    EXPECT_EQ(ErrorOf("<< >>", "setshortcuts"), "typecheck");
    EXPECT_EQ(Eval("mark 2 setspellparams"), "");
}

}  // namespace
