// Group counting, enclosing-structure search, balancing and deletion over
// TeX text.
#include "editor/tex_groups.h"

#include "editor/tests/editor_fixture.h"

namespace {

class TeXGroupsTest : public EditorTest {
protected:
    // The catcode table and the trace flag outlive a test, so both are put back here, where it
    // also happens after a failed assertion. Without this a caret made a superscript by one test
    // would alter the regions found by the next.
    void TearDown() override {
        buf_catcodes()['^'] = TEX_CAT_OTHER;
        tex_scantrace = false;
        EditorTest::TearDown();
    }
    // Net depth of the whole text: openers less closers, or -1 once a closer has no opener.
    int depth_of(const std::string& text) {
        TextBuffer* b = make_with(text);
        int depth = Check_TeXGroups(b, 0, 0, b->lines, 0);
        buf_kill(b);
        return depth;
    }
};

struct Region {
    int code;
    TeXPos start, end;
};
std::ostream& operator<<(std::ostream& o, const Region& r) {
    return o << "{code " << r.code << ", " << r.start.line << ":" << r.start.col << " - "
             << r.end.line << ":" << r.end.col << "}";
}
bool operator==(const Region& a, const Region& b) {
    return a.code == b.code && a.start == b.start && a.end == b.end;
}

// The positions are passed by value and widened in these local copies, so a test can scan again
// from the same literals.
Region scan_group(TextBuffer* b, TeXPos start, TeXPos end) {
    int code = Scan_TeXGroup(b, &start, &end);
    return Region{code, start, end};
}

// Braces, \left and \right, \begin and \end, and \( and \) all count. Names must match whole:
// "\leftarrow{" gives 1 for its brace alone, where a match on the prefix \left would add another.
// The character or control symbol after \left or \right belongs to it, so the \} after \right is
// no closer of its own.
TEST_F(TeXGroupsTest, DepthOfTexts) {
    struct Case {
        const char* text;
        int depth;
    } cases[] = {
        {"a}{b", -1},
        {"a}{{{b", -1},  // stops at the first closer without opener
        {"\\leftarrow{", 1},
        {"\\left(", 1},
        {"\\left( x \\right)", 0},
        {"\\left. x \\right\\}", 0},
        {"\\begin{x}a", 1},
        {"\\begin{x}a\\end{x}", 0},
        {"\\end{x}", -1},
        {"\\(x", 1},
        {"\\(x\\)", 0},
        {"\\{ \\}", 0},
        {"\\\\{", 1},      // a control symbol \\ and then a real brace
        {"\\\\\\{", 0},    // \\ then \{
        {"% {", 0},        // a comment hides the brace
        {"\\% {", 1},      // an escaped comment sign does not
        {"\\\\% {", 0},
        {"{a %}\n}", 0},   // the comment ends with its line
        {"{\n\n}", 0},
        {"\\beginx{", 1},  // not \begin{, only the brace counts
    };
    for (const Case& c : cases) EXPECT_EQ(depth_of(c.text), c.depth) << c.text;
}

TEST_F(TeXGroupsTest, RegionStartingInsideAnEscapeReadsAsTeXDoes) {
    TextBuffer* b = make_with("\\{}x");
    // From column 1 the brace is still the second half of \{, so the '}'
    // has no opener.
    EXPECT_EQ(Check_TeXGroups(b, 0, 1, 0, 4), -1);
    TextBuffer* c = make_with("% {\n}");
    EXPECT_EQ(Check_TeXGroups(c, 0, 2, 1, 1), -1);
    // Positions are clamped: the whole buffer, however given.
    EXPECT_EQ(Check_TeXGroups(c, -5, -5, 99, 99), -1);
}

TEST_F(TeXGroupsTest, SecondArgumentOfFracWidensToTheCommand) {
    TextBuffer* b = make_with("$\\frac{a}{b}$");
    // The selection is the "b" at column 10. The region grows over its braces, back across the
    // first argument and on to the escape at column 1; the end, 12, is just past the closing
    // brace.
    EXPECT_EQ(scan_group(b, {0, 10}, {0, 11}), (Region{TEXGROUP_COMMAND, {0, 1}, {0, 12}}));
    EXPECT_TRUE(has_message("Prescan Flag = 3"));
}

TEST_F(TeXGroupsTest, SuperscriptGroupTakesInTheCaretOnlyWhenItIsACaret) {
    TextBuffer* b = make_with("x^{2}");
    EXPECT_EQ(scan_group(b, {0, 3}, {0, 4}), (Region{TEXGROUP_COMMAND, {0, 2}, {0, 5}}));
    // Seven is TeX's category for superscripts. With it the start moves from the brace at column 2
    // to the caret at 1; before, the caret was ordinary text.
    buf_catcodes()['^'] = 7;
    EXPECT_EQ(scan_group(b, {0, 3}, {0, 4}), (Region{TEXGROUP_COMMAND, {0, 1}, {0, 5}}));
}

// The double backslash is complete in itself, so "foo" is text and the region starts at the brace,
// column 5. In the second buffer the control symbol \, stands directly before the brace and is
// taken in from column 1.
TEST_F(TeXGroupsTest, LettersAfterADoubleBackslashAreNoCommand) {
    TextBuffer* b = make_with("\\\\foo{x}");
    EXPECT_EQ(scan_group(b, {0, 6}, {0, 7}), (Region{TEXGROUP_COMMAND, {0, 5}, {0, 8}}));
    TextBuffer* c = make_with("a\\,{x}");
    EXPECT_EQ(scan_group(c, {0, 4}, {0, 5}), (Region{TEXGROUP_COMMAND, {0, 1}, {0, 6}}));
}

TEST_F(TeXGroupsTest, OptionalArgumentAndStarredCommandAreTakenIn) {
    TextBuffer* b = make_with("x \\section*[short]{Long}");
    EXPECT_EQ(scan_group(b, {0, 19}, {0, 23}), (Region{TEXGROUP_COMMAND, {0, 2}, {0, 24}}));
    tex_scantrace = true;
    captured_messages().clear();
    scan_group(b, {0, 19}, {0, 23});
    // The backward scan meets the closing bracket of [short] right before the brace, and the trace
    // reports it with its character code, 93.
    EXPECT_TRUE(has_message("Scan CS: State=0, Lev = 0, Char=](93), catcode=12"));
}

// A group in plain braces yields its contents without the braces: "{abc}" gives columns 1 to 4.
// The other structures are returned with both delimiters, which need not be alike, as \left( with
// \right\} shows. When nothing encloses the selection, the positions come back as given.
TEST_F(TeXGroupsTest, EnclosingStructures) {
    struct Case {
        const char* text;
        TeXPos start, end;
        Region want;
    } cases[] = {
        {"{abc}", {0, 2}, {0, 3}, {TEXGROUP_INSIDE, {0, 1}, {0, 4}}},
        {"a{b\\{c}d", {0, 5}, {0, 5}, {TEXGROUP_INSIDE, {0, 2}, {0, 6}}},
        {"\\begin{eq}x\\end{eq}", {0, 10}, {0, 11}, {TEXGROUP_ENVIRONMENT, {0, 0}, {0, 19}}},
        {"\\left( x \\right)", {0, 7}, {0, 8}, {TEXGROUP_ENVIRONMENT, {0, 0}, {0, 16}}},
        {"\\left( x \\right\\} y", {0, 7}, {0, 8}, {TEXGROUP_ENVIRONMENT, {0, 0}, {0, 17}}},
        {"\\(\nx\n\\)", {1, 0}, {1, 1}, {TEXGROUP_ENVIRONMENT, {0, 0}, {2, 2}}},
        // A brace before and an environment end after: no structure.
        {"{x\\end{a}", {0, 1}, {0, 2}, {TEXGROUP_NONE, {0, 1}, {0, 2}}},
        {"plain", {0, 1}, {0, 2}, {TEXGROUP_NONE, {0, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        EXPECT_EQ(scan_group(b, c.start, c.end), c.want) << c.text;
        buf_kill(b);
    }
}

// The result is 0 for a region that could be balanced, positive when an opener stays unclosed and
// negative when a closer stays unmatched.
struct Balanced {
    int result;
    int line1, col1, line2, col2;
    bool operator==(const Balanced&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Balanced& r) {
    return o << "{" << r.result << ", " << r.line1 << ":" << r.col1 << " - " << r.line2 << ":"
             << r.col2 << "}";
}

// Scan_BalanceRegion moves the ends in place and takes its columns as short, hence the two local
// copies.
Balanced balance(TextBuffer* b, int line1, int col1, int line2, int col2) {
    short c1 = static_cast<short>(col1), c2 = static_cast<short>(col2);
    int r = Scan_BalanceRegion(b, &line1, &c1, &line2, &c2);
    return Balanced{r, line1, c1, line2, c2};
}

TEST_F(TeXGroupsTest, BalanceWidensBackToTheOwningCommand) {
    TextBuffer* b = make_with("see \\textbf{abc} def");
    // The region from 14 to 18 holds the closer at column 15. Its opener is at 11, and since
    // \textbf owns that brace the start moves on to the escape at 4.
    EXPECT_EQ(balance(b, 0, 14, 0, 18), (Balanced{0, 0, 4, 0, 18}));
    EXPECT_TRUE(has_message("INFO: Rescan again ..."));
}

TEST_F(TeXGroupsTest, BalanceWithoutCommandStopsAtTheBrace) {
    TextBuffer* b = make_with("x {abc} y");
    EXPECT_EQ(balance(b, 0, 5, 0, 8), (Balanced{0, 0, 2, 0, 8}));
}

// Either end may move. A missing closer is looked for forwards: in the first case the end goes
// from 3 to 7, past the brace at 6. A missing opener is looked for backwards: the \right) at
// column 9 draws the start to 0. Where no partner exists, that search runs to the edge of the
// buffer or leaves the end alone.
TEST_F(TeXGroupsTest, BalanceCases) {
    struct Case {
        const char* text;
        // The result inside "given" is not used; only its positions are passed on.
        Balanced given, want;
        const char* message;
    } cases[] = {
        {"{ab cd} e", {0, 0, 0, 0, 3}, {0, 0, 0, 0, 7}, nullptr},
        {"\\begin{x}\na\n\\end{x} b", {0, 0, 0, 1, 1}, {0, 0, 0, 2, 7}, nullptr},
        {"{ab", {0, 0, 0, 0, 3}, {1, 0, 0, 0, 3}, nullptr},
        {"abc} d", {0, 0, 1, 0, 6}, {-1, 0, 1, 0, 6}, "WARNING: Selected region can't be balanced."},
        {"\\left( a \\right) b", {0, 0, 9, 0, 16}, {0, 0, 0, 0, 16}, "INFO: Rescan again ..."},
        {"ok {fine}", {0, 0, 3, 0, 9}, {0, 0, 3, 0, 9}, nullptr},
        // An end inside the name of \end{x} takes in the whole name.
        {"\\begin{x}a\\end{x} b", {0, 0, 0, 0, 15}, {0, 0, 0, 0, 17}, nullptr},
    };
    for (const Case& c : cases) {
        captured_messages().clear();
        TextBuffer* b = make_with(c.text);
        EXPECT_EQ(balance(b, c.given.line1, c.given.col1, c.given.line2, c.given.col2), c.want)
            << c.text;
        if (c.message) {
            EXPECT_TRUE(has_message(c.message)) << c.text;
        }
        buf_kill(b);
    }
}

TEST_F(TeXGroupsTest, DeleteKeepsAControlWordApartFromTheNextLetter) {
    TextBuffer* b = make_with("\\foo xbar");
    // Columns 4 and 5 hold the blank and the "x". Removing both would join the rest into \foobar,
    // so one blank is left, and the result is 1.
    EXPECT_EQ(Scan_DeleteRegion(b, 0, 4, 0, 6), 1);
    EXPECT_EQ(text_of(b), "\\foo bar");
    EXPECT_TRUE(has_message("INFO: There is TeX CS before deleted region"));
    // Deleting the one blank that keeps them apart is refused.
    EXPECT_EQ(Scan_DeleteRegion(b, 0, 4, 0, 5), 0);
    EXPECT_EQ(text_of(b), "\\foo bar");
}

// A result of 0 means the text was left as it was. A line outside the buffer is refused here,
// whereas Check_TeXGroups clamps it. After "\alpha" a blank is put in so that the "y" does not
// join the name, but after "\\alpha" none is needed.
TEST_F(TeXGroupsTest, DeleteCases) {
    struct Case {
        const char* text;
        int line1, col1, line2, col2;
        int result;
        const char* after;
    } cases[] = {
        {"a {b} c", 0, 2, 0, 5, 3, "a  c"},
        {"a {b c", 0, 2, 0, 5, 0, "a {b c"},       // unbalanced: refused
        {"a\nb", 0, 0, 3, 0, 0, "a\nb"},            // a line outside the buffer
        {"x \\alpha{}y", 0, 8, 0, 10, 1, "x \\alpha y"},
        {"ab\ncd", 0, 1, 1, 1, 3, "ad"},
        {"x\\\\alpha{}y", 0, 8, 0, 10, 2, "x\\\\alphay"},  // after \\ the letters are text
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        EXPECT_EQ(Scan_DeleteRegion(b, c.line1, c.col1, c.line2, c.col2), c.result) << c.text;
        EXPECT_EQ(text_of(b), c.after) << c.text;
        buf_kill(b);
    }
}

// Positions far outside an empty buffer must still be harmless: the depth is 0, no structure is
// found, balancing pulls the end back to 0:0, and deletion reports that nothing was done.
TEST_F(TeXGroupsTest, EmptyBufferGivesNothingToScan) {
    TextBuffer* b = make("*empty*");
    EXPECT_EQ(Check_TeXGroups(b, 0, 0, 5, 5), 0);
    TeXPos s{3, 3}, e{-1, -1};
    EXPECT_EQ(Scan_TeXGroup(b, &s, &e), TEXGROUP_NONE);
    EXPECT_EQ(balance(b, 0, 0, 9, 9), (Balanced{0, 0, 0, 0, 0}));
    EXPECT_EQ(Scan_DeleteRegion(b, 0, 0, 0, 0), 0);
}

}  // namespace
