// The line index and line bodies.
#include "editor/tests/editor_fixture.h"
#include "ps/xalloc.h"

namespace {

using LineIndexTest = EditorTest;

// The message box hook is a plain function without a context argument, so what it records has to
// live in globals. A test resets the counter before it installs the hook.
int box_calls = 0;
std::string box_caption;

int recording_box(const char*, const char* caption, int, int, int) {
    ++box_calls;
    box_caption = caption;
    return 1;
}

TEST_F(LineIndexTest, FullBufferRefusesOneMoreLineAndShowsTheLimitBox) {
    TextBuffer* b = make("*big*");
    ASSERT_EQ(buf_insertlines(b, 0, BUF_MAX_LINES), BUF_MAX_LINES);
    EXPECT_EQ(b->lines, 261888);
    box_calls = 0;
    buf_SetMessageBox(recording_box);
    EXPECT_EQ(buf_insertlines(b, 100, 1), 0);
    EXPECT_EQ(b->lines, 261888);
    EXPECT_EQ(box_calls, 1);
    EXPECT_EQ(box_caption, "Pellix Text Editor limitaation");
    EXPECT_TRUE(has_message("Error: You try insert too many lines in file"));
    // An insertion of text that needs a new line is refused as a whole.
    int l;
    short c;
    EXPECT_EQ(buf_inserttext(b, 5, 0, "x\ny", 3, &l, &c), PSE_limitcheck);
    EXPECT_EQ(b->lines, 261888);
    EXPECT_EQ(buf_line(b, 5)->length, 0);
    // Text without a line end still goes in.
    EXPECT_EQ(buf_inserttext(b, 5, 0, "xy", 2, &l, &c), 0);
    EXPECT_EQ(text_of(b).substr(5, 2), "xy");
}

TEST_F(LineIndexTest, InsertingWholeChunkMidBufferKeepsOrder) {
    TextBuffer* b = make("*order*");
    std::string text;
    for (int i = 0; i < 600; ++i) text += "L" + std::to_string(i) + (i < 599 ? "\n" : "");
    insert(b, 0, 0, text);
    ASSERT_EQ(b->lines, 600);
    ASSERT_EQ(buf_insertlines(b, 300, 256), 256);
    ASSERT_EQ(b->lines, 856);
    std::vector<std::string> lines = lines_of(b);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lines[i], "L" + std::to_string(i) + "|");
    for (int i = 300; i < 556; ++i) EXPECT_EQ(lines[i], "|");
    for (int i = 556; i < 856; ++i) EXPECT_EQ(lines[i], "L" + std::to_string(i - 256) + "|");
}

TEST_F(LineIndexTest, DeletingLinesFreesBodiesAndChunks) {
    TextBuffer* b = make("*del*");
    insert(b, 0, 0, "x");  // the program-wide line buffer now exists
    size_t base = pellix::xalloc_blocks();
    ASSERT_EQ(buf_insertlines(b, 1, 1000), 1000);
    for (int i = 0; i < 1001; ++i) insert(b, i, 0, "abc");
    // Each of the 1000 added lines now holds text and so owns a body; empty lines share one and
    // would not show in the count.
    EXPECT_GT(pellix::xalloc_blocks(), base + 1000);
    // The result is 1 although 1000 lines go, so unlike that of buf_insertlines it is not a number
    // of lines.
    EXPECT_EQ(buf_deletelines(b, 1, 5000), 1);  // cut to the lines that exist
    EXPECT_EQ(pellix::xalloc_blocks(), base);
    EXPECT_EQ(lines_of(b), std::vector<std::string>{"abcx|"});
    EXPECT_EQ(b->index[1], nullptr);
}

// Capacities go up from 10 in steps of 8, to the first that holds the length asked for: 11 gives
// 18, 19 gives 26, and 32000 gives 10 + 3999 * 8 = 32002. The argument only sets the room; a new
// body starts with length 0. Zero or less yields the shared empty body, and a length over the
// limit yields null.
TEST_F(LineIndexTest, BodyCapacities) {
    struct Case {
        int length;
        int capacity;
    } cases[] = {{1, 10}, {10, 10}, {11, 18}, {18, 18}, {19, 26}, {32000, 32002}};
    for (const Case& c : cases) {
        LineBody* body = buf_newlinebody(c.length);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->capacity, c.capacity) << c.length;
        EXPECT_EQ(body->length, 0);
        buf_freelinebody(body);
    }
    EXPECT_EQ(buf_newlinebody(0), &buf_emptyline);
    EXPECT_EQ(buf_newlinebody(-4), &buf_emptyline);
    EXPECT_EQ(buf_newlinebody(LINE_MAX_BYTES + 1), nullptr);
}

}  // namespace
