/*
 * Checks how lines are classified and stored by feeding in text and reading lines back by index.
 * Index 0 is the line still being written, so after a newline the finished line is at 1. The
 * classifier works on a writable buffer and a colour table, since it cuts colour escapes out of
 * the text and may add colours. Value tables cover the patterns and the history limits; the other
 * tests each fix a rule such as wrapping or the writer's style.
 */
#include "shell/console/line_store.h"
#include "shell/console/line_style.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Drops PutChar's result, which tells of an error line; the test that needs it has its own loop.
void Put(LineStore& store, const std::string& text) {
    for (char c : text)
        store.PutChar(c);
}

struct StyleCase {
    const char* line;
    int style;
};

class LineStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(LineStyleTest, ClassifiesByText) {
    ConsoleColours colours;
    colours.InitColours();
    // A copy is needed because the classifier may write into the text, which a literal does not
    // allow.
    std::string line = GetParam().line;
    EXPECT_EQ(LineStyle(line.data(), colours), GetParam().style) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LineStyleTest,
    ::testing::Values(StyleCase{"! Undefined control sequence.", kStyleError},
                      StyleCase{"Overfull \\hbox (1.0pt too wide) in paragraph", kStyleWarning},
                      StyleCase{"Underfull \\vbox (badness 10000)", kStyleWarning},
                      StyleCase{"LaTeX Warning: Reference undefined", kStyleWarning},
                      StyleCase{"pdfTeX WARNING: something", kStyleWarning},
                      StyleCase{"make: *** Error 2", kStyleError},
                      StyleCase{"FATAL ERROR here", kStyleError},
                      // Anchored patterns only match at the start.
                      StyleCase{"the box was Overfull once", kStyleCommon},
                      StyleCase{"Hello! world", kStyleCommon},
                      // The first matching row wins: warning before error.
                      StyleCase{"Warning and Error", kStyleWarning},
                      StyleCase{"", kStyleCommon}));

TEST(LineStyle, ColourEscapeIsCutOutAndItsColourReused) {
    ConsoleColours colours;
    colours.InitColours();
    // The literal is split after \x1b because a hex escape takes in all hex digits that follow,
    // and the 0 would become part of it.
    std::string first = "\x1b" "0,128,0Cgreen text";
    const int style = LineStyle(first.data(), colours);
    EXPECT_STREQ(first.c_str(), "green text");
    ASSERT_GE(style, ConsoleColours::kFixed);
    EXPECT_EQ(colours.entry[style], (ConsoleRGB{0, 128, 0}));
    std::string second = "again \x1b" "0,128,0C!";
    // The same three numbers find the entry made before, also in the middle of a line, so the
    // table has grown by one and not by two.
    EXPECT_EQ(LineStyle(second.data(), colours), style);
    EXPECT_STREQ(second.c_str(), "again !");
    EXPECT_EQ(colours.defined, ConsoleColours::kFixed + 1);
}

TEST(LineStyle, EscapeWithoutColourLetterGivesCommonColour) {
    ConsoleColours colours;
    colours.InitColours();
    // The third number is missing and an x stands where a comma should. The x is cut out with the
    // escape, leaving "rest".
    std::string line = "\x1b" "12,13xrest";
    EXPECT_EQ(LineStyle(line.data(), colours), kStyleCommon);
    EXPECT_STREQ(line.c_str(), "rest");
    // An escape that the line's end interrupts is removed up to that end.
    std::string unfinished = "tail \x1b" "1,2";
    EXPECT_EQ(LineStyle(unfinished.data(), colours), kStyleCommon);
    EXPECT_STREQ(unfinished.c_str(), "tail ");
}

TEST(LineStyle, FullColourTableFallsBackToCommon) {
    ConsoleColours colours;
    colours.InitColours();
    int last = 0;
    // Each round asks for a different colour, from 0,0,1 to 1,43,1 for i = 299, so no entry is
    // reused and the table fills up. Later colours then get the common style.
    for (int i = 0; i < 300; ++i) {
        std::string line = "\x1b" + std::to_string(i / 256) + "," + std::to_string(i % 256) + ",1C";
        last = LineStyle(line.data(), colours);
    }
    EXPECT_EQ(colours.defined, ConsoleColours::kMaxDefined);
    EXPECT_EQ(last, kStyleCommon);
}

// A line holds 79 characters. The b is the 80th and opens a new line without any newline in the
// text.
TEST(LineStore, EightiethCharacterStartsANewLine) {
    LineStore store;
    Put(store, std::string(79, 'a') + "b");
    EXPECT_EQ(std::string(store.Text(1)), std::string(79, 'a'));
    EXPECT_EQ(std::string(store.Text(0)), "b");
    EXPECT_EQ(store.LinesInUse(), 2);
}

TEST(LineStore, FinishedLinesAreStyledAndErrorLinesReported) {
    LineStore store;
    bool error = false;
    // The results are joined with |= so that the test does not depend on which character reports
    // the error.
    for (char c : std::string("! Emergency stop.\n"))
        error |= store.PutChar(c);
    EXPECT_TRUE(error);
    Put(store, "fine\n");
    // Two newlines have been put, so index 0 is the empty new line, "fine" is at 1 and the error
    // line at 2.
    EXPECT_EQ(store.StyleOf(2), kStyleError);
    EXPECT_EQ(store.StyleOf(1), kStyleCommon);
    EXPECT_EQ(store.lines_completed, 2);
    EXPECT_TRUE(store.scroll_bars_need_update);
}

TEST(LineStore, WriterStyleOverridesTheText) {
    LineStore store;
    // The text contains ERROR, which would match the error pattern; the style set here must win
    // over it.
    store.SetCurrentStyle(kStyleCommand);
    Put(store, "Run [ERROR]\n");
    // Style 0 gives the choice back to the text.
    store.SetCurrentStyle(0);
    Put(store, "! child error\n");
    EXPECT_EQ(store.StyleOf(2), kStyleCommand);
    // The line after the writer's is the child's own.
    EXPECT_EQ(store.StyleOf(1), kStyleError);
}

struct HistoryCase {
    int asked;
    int kept;
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, IsClampedAndKeepsTheNewestLines) {
    LineStore store;
    for (int i = 0; i < 12000; ++i)
        Put(store, "line " + std::to_string(i) + "\n");
    store.SetHistory(GetParam().asked);
    EXPECT_EQ(store.History(), GetParam().kept);
    // The store held 1000 lines before the change, so a larger history does not bring back older
    // ones: asking for 20000 keeps 10000 but still shows 1000 in use.
    EXPECT_EQ(store.LinesInUse(), std::min(GetParam().kept, 1000));
    EXPECT_EQ(std::string(store.Text(1)), "line 11999");
    // The oldest line kept is the right one after the ring was laid out anew.
    const int oldest = store.LinesInUse() - 1;
    EXPECT_EQ(std::string(store.Text(oldest)), "line " + std::to_string(12000 - oldest));
    // The store keeps working at its new size.
    for (int i = 0; i < 20000; ++i)
        Put(store, "more " + std::to_string(i) + "\n");
    // 20000 lines are more than the largest history of 10000, so the ring is full in each case.
    EXPECT_EQ(store.LinesInUse(), GetParam().kept);
    EXPECT_EQ(std::string(store.Text(1)), "more 19999");
    EXPECT_EQ(std::string(store.Text(GetParam().kept - 1)), "more " + std::to_string(20000 - GetParam().kept + 1));
}

// The first two cases lie outside the limits and are moved to 100 and 10000; the other two are
// kept as asked.
INSTANTIATE_TEST_SUITE_P(Limits, HistoryTest,
                         ::testing::Values(HistoryCase{50, 100}, HistoryCase{20000, 10000}, HistoryCase{250, 250},
                                           HistoryCase{1000, 1000}));

TEST(LineStore, CopiesOldestFirstOrOnlyTheLastRun) {
    LineStore store;
    // The last line has no newline yet, but both copies include it and end it with the given line
    // ending.
    Put(store, "start\nlatex: one\nlatex: two\nlatex: three");
    EXPECT_EQ(store.CopyLines(false, "\n"), "start\nlatex: one\nlatex: two\nlatex: three\n");
    EXPECT_EQ(store.CopyLines(true, "\r\n"), "latex: one\r\nlatex: two\r\nlatex: three\r\n");
}

TEST(LineStore, DropsNulBytes) {
    LineStore store;
    // The length is given because a string built from the literal alone would stop at the NUL.
    // Lines are read as C strings, so a stored NUL would hide the b.
    Put(store, std::string("a\0b", 3));
    EXPECT_EQ(std::string(store.Text(0)), "ab");
}

}  // namespace
}  // namespace console
