// Reading control sequences, skipping arguments and splitting merged
// control words.
#include "editor/tex_commands.h"

#include "editor/tests/editor_fixture.h"
#include "ps/errors.h"

namespace {

using TeXCommandsTest = EditorTest;

TEST_F(TeXCommandsTest, ScanCommandCases) {
    struct Case {
        const char* text;
        TeXPos start;
        bool found;
        const char* name;
        TeXPos after;
    } cases[] = {
        {"\\frac{a}{b}", {0, 0}, true, "\\frac", {0, 5}},
        {"  \\&x", {0, 0}, true, "\\&", {0, 4}},
        {" \n\t\\leftarrow x", {0, 0}, true, "\\leftarrow", {1, 11}},
        {"\\\\[2pt]", {0, 0}, true, "\\\\", {0, 2}},
        {"a\\\nb", {0, 1}, true, "\\ ", {1, 0}},   // an escape that ends its line
        {"x\\", {0, 1}, true, "\\ ", {0, 2}},      // ... on the last line
        {"x\\y", {0, 0}, false, "", {0, 0}},
        {"   ", {0, 0}, false, "", {0, 0}},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        TeXPos after{-1, -1};
        std::string name;
        // Line b->lines, column 0 lies just past the last line, so the whole buffer may be
        // scanned.
        bool found = Scan_TeXCommand(b, c.start, TeXPos{b->lines, 0}, &after, &name);
        EXPECT_EQ(found, c.found) << c.text;
        // Name and position are compared only for a command that was found and expected; a wrong
        // answer is already reported above.
        if (found && c.found) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_TRUE(after == c.after) << c.text << " after " << after.line << ":" << after.col;
        }
        buf_kill(b);
    }
}

TEST_F(TeXCommandsTest, ScanCommandStopsAtTheEndPosition) {
    TextBuffer* b = make_with("   \\x");
    TeXPos after;
    std::string name;
    // The escape is at column 3 and the scan ends at column 2, so only blanks are seen.
    EXPECT_FALSE(Scan_TeXCommand(b, TeXPos{0, 0}, TeXPos{0, 2}, &after, &name));
}

TEST_F(TeXCommandsTest, CommandNameIsACopyThatOutlivesEdits) {
    TextBuffer* b = make_with("\\alpha x");
    TeXPos after;
    std::string name;
    ASSERT_TRUE(Scan_TeXCommand(b, TeXPos{0, 0}, TeXPos{0, 8}, &after, &name));
    // Deleting the command and putting a longer text in its place changes the line's storage. A
    // name that still pointed into the line would change with it.
    buf_delete(b, 0, 0, 0, 8);
    insert(b, 0, 0, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
    EXPECT_EQ(name, "\\alpha");
}

// The check looks backwards from the column: blanks are passed over, then letters are collected
// back to an escape. The name stops at the column, so column 5 of "x \beta" gives "\be". Whether
// the escape counts depends on how backslashes pair from the left: of two none is left over for
// the letters, of three the last one is.
TEST_F(TeXCommandsTest, CheckCommandCases) {
    struct Case {
        const char* text;
        int col;
        const char* name;  // nullptr: false
    } cases[] = {
        {"\\alpha  ", 8, "\\alpha"},
        {"\\alpha", 6, "\\alpha"},
        {"x \\beta", 5, "\\be"},
        {"\\alpha", 0, nullptr},
        {"abc", 3, nullptr},
        {"\\alpha", 7, nullptr},  // beyond the line
        {"\\&  ", 4, nullptr},    // a control symbol is no word
        {"a  ", 3, nullptr},      // the letter at column 0 has no escape before it
        {"\\\\alpha", 7, nullptr},  // \\ is a control symbol; the letters are text
        {"\\\\\\alpha", 8, "\\alpha"},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        std::string name;
        bool found = Check_TeXCommand(b, 0, c.col, &name);
        EXPECT_EQ(found, c.name != nullptr) << c.text << " at " << c.col;
        if (found && c.name) {
            EXPECT_EQ(name, c.name) << c.text;
        }
        buf_kill(b);
    }
}

TEST_F(TeXCommandsTest, SplitMergedTokensInsertsABlankAfterAControlWord) {
    TextBuffer* b = make_with("\\alphabeta");
    // Column 6 falls between "\alpha" and "beta". The blank goes in there, and the returned
    // position, 7, is again in front of the "b".
    TeXPos p = Split_MergedTokens(b, 0, 6);
    EXPECT_EQ(text_of(b), "\\alpha beta");
    EXPECT_TRUE(p == (TeXPos{0, 7}));
    EXPECT_TRUE(has_message("INFO: Split merged tokens ..."));
}

// A split needs a control word that ends at the column and a letter right after it. Each case
// lacks one of these, and then both the text and the position come back unchanged.
TEST_F(TeXCommandsTest, SplitMergedTokensLeavesOtherTextAlone) {
    struct Case {
        const char* text;
        int col;
    } cases[] = {{"alphabeta", 5}, {"\\alpha beta", 6}, {"\\alpha", 6}, {"\\alpha", 0}, {"\\&ab", 3},
                   {"\\\\alphabeta", 7}};
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        TeXPos p = Split_MergedTokens(b, 0, c.col);
        EXPECT_EQ(text_of(b), c.text);
        EXPECT_TRUE(p == (TeXPos{0, c.col})) << c.text;
        buf_kill(b);
    }
}

TEST_F(TeXCommandsTest, SkipArgumentCases) {
    struct Case {
        const char* text;
        bool found;
        TeXPos after;
    } cases[] = {
        {" \n {a{b}c}d", true, {1, 8}},
        {"{a\\}b}c", true, {0, 4}},  // plain braces: the escaped one closes
        {"x{a}", false, {}},
        {"{a", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.text);
        TeXPos after{-1, -1};
        EXPECT_EQ(Skip_TeXArgument(b, TeXPos{0, 0}, TeXPos{b->lines, 0}, &after), c.found) << c.text;
        if (c.found) {
            EXPECT_TRUE(after == c.after) << c.text << " " << after.line << ":" << after.col;
        }
        buf_kill(b);
    }
}

TEST_F(TeXCommandsTest, SkipOptionalArgumentCases) {
    struct Case {
        // Read in pairs, each opener followed by its closer.
        const char* text;
        const char* delimiters;
        TeXPos answer;
        const char* message;
    } cases[] = {
        {"  [x{]}]y", "[]", {0, 8}, nullptr},
        {"(a[b])c", "[]()", {0, 6}, nullptr},
        {" \n[a]", "[]", {1, 3}, nullptr},
        {"x[a]", "[]", {0, 0}, nullptr},
        {" [a", "[]", {0, 0}, "ERROR: Can't find end of optional argument"},
        {"[a}]", "[]", {0, 0}, "ERROR: Too many `}}' in optional argument"},
    };
    for (const Case& c : cases) {
        // A message left by an earlier case would otherwise satisfy the check for this one.
        captured_messages().clear();
        TextBuffer* b = make_with(c.text);
        TeXPos answer{-1, -1};
        // The call returns 0 even when the argument is malformed. Such cases show only in the
        // message and in the answer, which stays at the start position. In the first case the
        // bracket inside braces at column 5 does not close, the one at 7 does, and the answer is
        // 8.
        EXPECT_EQ(Skip_TeXOptArg(b, TeXPos{0, 0}, TeXPos{b->lines, 0}, c.delimiters, &answer), 0);
        EXPECT_TRUE(answer == c.answer) << c.text << " " << answer.line << ":" << answer.col;
        if (c.message) {
            EXPECT_TRUE(has_message(c.message)) << c.text;
        }
        buf_kill(b);
    }
}

TEST_F(TeXCommandsTest, OddDelimiterStringIsARangeError) {
    TextBuffer* b = make_with("[a]");
    TeXPos answer;
    // The third character opens a pair that has no closer, so the string is rejected with an error
    // code.
    EXPECT_EQ(Skip_TeXOptArg(b, TeXPos{0, 0}, TeXPos{0, 3}, "[](", &answer), PSE_rangecheck);
}

}  // namespace
