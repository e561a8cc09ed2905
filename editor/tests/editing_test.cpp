// Insertion, deletion, wrapping and writing regions out.
#include "editor/tests/editor_fixture.h"
#include "ps/xalloc.h"

namespace {

using EditingTest = EditorTest;
using Lines = std::vector<std::string>;

// A "\r\n" pair counts as one line end, and a lone "\r" or "\n" as one each, so these three ends
// close three lines. The text stops right after the last end, which leaves an empty fourth line,
// and the end position is its start (3, 0).
TEST_F(EditingTest, CrLfMixGivesFourLines) {
    TextBuffer* b = make("*crlf*");
    int l;
    short c;
    ASSERT_EQ(insert(b, 0, 0, "a\r\nb\rc\n", 0, &l, &c), 0);
    EXPECT_EQ(lines_of(b), (Lines{"a|", "b|", "c|", "|"}));
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(3, 0));
    EXPECT_TRUE(b->flags & BUF_EDITED);
    EXPECT_TRUE(b->flags & BUF_MODIFIED);
}

// Typed tabs turn into blanks up to the next multiple of 8: from column 5 that takes 3 blanks, and
// from column 8, already on a stop, a full 8. Without BUF_INSERT_TYPED the tab byte itself is
// stored.
TEST_F(EditingTest, TypedTabExpandsLoadedTabIsKept) {
    struct Case {
        std::string before;
        unsigned options;
        std::string want;
    } cases[] = {
        {"12345", BUF_INSERT_TYPED, "12345   "},
        {"12345678", BUF_INSERT_TYPED, "12345678        "},
        {"12345", 0, "12345\t"},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.before);
        insert(b, 0, static_cast<int>(c.before.size()), "\t", c.options);
        EXPECT_EQ(text_of(b), c.want);
        buf_kill(b);
    }
}

// A run without blanks or line ends is cut wherever a line is full: 70000 = 32000 + 32000 + 6000.
// The cuts are hard ends, so no blank stands for them when the text is written out.
TEST_F(EditingTest, LongLineIsBrokenEvery32000Bytes) {
    TextBuffer* b = make("*long*");
    std::string text(70000, 'x');
    int l;
    short c;
    ASSERT_EQ(insert(b, 0, 0, text, 0, &l, &c), 0);
    ASSERT_EQ(b->lines, 3);
    EXPECT_EQ(buf_line(b, 0)->length, 32000);
    EXPECT_EQ(buf_line(b, 1)->length, 32000);
    EXPECT_EQ(buf_line(b, 2)->length, 6000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buf_line(b, i)->soft, LINE_HARD);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(2, 6000));
    expect_consistent(b);
}

TEST_F(EditingTest, GrowingALineBeyondTheLimitIsRefusedWhole) {
    // Each way a line can grow: typing, inserting into the middle, and the
    // join of a deletion.
    TextBuffer* b =
        make_with(std::string(31999, 'a') + "\nb\n" + std::string(20000, 'c'), BUF_UNDO);
    // All the refusals below are compared with this one snapshot, so a partial change made by an
    // earlier one would show as well.
    Lines before = lines_of(b);
    int l;
    short c;
    // 31999 + 2 bytes is one over the limit of 32000.
    EXPECT_EQ(insert(b, 0, 10, "xy"), PSE_limitcheck);
    // The inserted piece of 31990 bytes fits on its own, but it becomes the last line and takes
    // over the 31989 bytes behind column 10. That join, 63979 bytes, is what gets refused.
    EXPECT_EQ(insert(b, 0, 10, "x\n" + std::string(31990, 'y')), PSE_limitcheck);
    // 20000 + 12001 = 32001, again just one byte too many.
    EXPECT_EQ(buf_inserttext(b, 2, 5, std::string(12001, 'd').c_str(), 12001, &l, &c),
              PSE_limitcheck);
    int error = 0;
    buf_delete(b, 0, 31000, 2, 5, &error);
    EXPECT_EQ(error, PSE_limitcheck);
    EXPECT_EQ(lines_of(b), before);
    EXPECT_TRUE(has_message("ERROR-Insert: "));
    // One byte still fits.
    EXPECT_EQ(insert(b, 0, 10, "x"), 0);
    EXPECT_EQ(buf_line(b, 0)->length, LINE_MAX_BYTES);
}

// A soft end takes the place of the first blank at or past the margin, here at column 10, and that
// blank is not stored. After the deletion the blank would stand at column 9, left of the margin,
// so the pieces join and it comes back as a byte of the line.
TEST_F(EditingTest, WrapAtMarginAndJoinBackOnDelete) {
    TextBuffer* b = make("*wrap*", BUF_WRAP, 10);
    insert(b, 0, 0, "aaaaaaaaaa bbb");
    EXPECT_EQ(lines_of(b), (Lines{"aaaaaaaaaa~", "bbb|"}));
    buf_delete(b, 0, 0, 0, 1);
    EXPECT_EQ(lines_of(b), (Lines{"aaaaaaaaa bbb|"}));
}

TEST_F(EditingTest, RewrapFlowsAParagraphBothWays) {
    TextBuffer* b = make("*flow*", BUF_WRAP, 10);
    insert(b, 0, 0, "one two three four five six seven\nnext");
    // The blanks of the first line stand at columns 3, 7 and 13; only 13 reaches the margin of 10,
    // so lines may run past it. The hard end after "seven" stops the flow, and "next" stays a line
    // of its own.
    EXPECT_EQ(lines_of(b), (Lines{"one two three~", "four five six~", "seven|", "next|"}));
    insert(b, 0, 0, "zero ");  // pushes words along
    EXPECT_EQ(text_of(b), "zero one two three four five six seven\nnext");
    EXPECT_EQ(lines_of(b), (Lines{"zero one two~", "three four~", "five six seven|", "next|"}));
    buf_delete(b, 0, 0, 0, 9);  // pulls them back
    EXPECT_EQ(text_of(b), "two three four five six seven\nnext");
    for (int i = 0; i + 1 < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        // A soft piece shorter than the margin would mean that a word was not pulled back, because
        // a blank left of the margin never ends a line.
        if (body->soft) {
            EXPECT_GE(body->length, 10) << i;
        }
    }
    expect_consistent(b);
}

TEST_F(EditingTest, DeleteAcrossLinesAndInReverseOrder) {
    const std::string text = "line0\nline1\nline2\nline3\nline4\nline5";
    TextBuffer* forward = make_with(text);
    buf_delete(forward, 2, 0, 4, 3);
    EXPECT_EQ(lines_of(forward), (Lines{"line0|", "line1|", "e4|", "line5|"}));
    buf_kill(forward);
    TextBuffer* reverse = make_with(text);
    buf_delete(reverse, 4, 3, 2, 0);
    EXPECT_EQ(lines_of(reverse), (Lines{"line0|", "line1|", "e4|", "line5|"}));
    buf_delete(reverse, 0, 2, 1, 3);
    EXPECT_EQ(lines_of(reverse), (Lines{"lie1|", "e4|", "line5|"}));
    buf_delete(reverse, 2, 5, 3, 0);  // the final line end is not text: nothing goes
    EXPECT_EQ(text_of(reverse), "lie1\ne4\nline5");
    expect_consistent(reverse);
}

TEST_F(EditingTest, InsertAtOrPastTheEndAppendsALine) {
    TextBuffer* b = make_with("abc");
    int l;
    short c;
    insert(b, 5, 2, "x", 0, &l, &c);
    EXPECT_EQ(lines_of(b), (Lines{"abc|", "x|"}));
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(1, 1));
    // A negative line means the start of the buffer, whatever the column says.
    insert(b, -2, 7, "<", 0, &l, &c);
    EXPECT_EQ(text_of(b), "<abc\nx");
}

TEST_F(EditingTest, RunningOutOfMemoryLeavesTheBufferAsItWas) {
    TextBuffer* b = make_with("first line\nsecond line\nthird", BUF_UNDO);
    buf_groupundo(b);
    Lines before = lines_of(b);
    // Each round lets one more allocation through before they fail, so the failure strikes at a
    // later point of the insertion each time. The loop ends at the first success, and the check
    // after it fails if none of the six rounds got that far.
    for (int n = 0; n < 6; ++n) {
        buf_FailAllocationsAfter(n);
        int result = insert(b, 1, 3, "new\nlines\nin the middle\n");
        buf_FailAllocationsAfter(-1);
        if (result == 0) break;
        EXPECT_EQ(result, PSE_limitcheck);
        EXPECT_EQ(lines_of(b), before) << "after " << n << " allocations";
    }
    EXPECT_EQ(text_of(b), "first line\nsecnew\nlines\nin the middle\nond line\nthird");
}

TEST_F(EditingTest, WriteRegionSoftEndsAsBlanksAndCrLf) {
    TextBuffer* b = make("*write*", BUF_WRAP, 5);
    insert(b, 0, 0, "alpha beta\ngamma");
    ASSERT_EQ(lines_of(b), (Lines{"alpha~", "beta|", "gamma|"}));
    std::string out;
    // 5 + 1 + 4 + 1 + 5 bytes: the soft end and the line end count one byte each.
    EXPECT_EQ(buf_writeregion(b, 0, 0, 2, 5, string_sink(&out), 0), 16);
    EXPECT_EQ(out, "alpha beta\ngamma");
    out.clear();
    EXPECT_EQ(buf_writeregion(b, 2, 5, 0, 0, string_sink(&out), 1), 0);  // end before start
    // "pha", a blank, "beta", "\r\n" and "ga" make 12 bytes. The sink was not cleared after the
    // reversed region, so this also shows that the call before wrote nothing.
    EXPECT_EQ(buf_writeregion(b, 0, 2, 2, 2, string_sink(&out), 1), 12);
    EXPECT_EQ(out, "pha beta\r\nga");
}

}  // namespace

namespace {

TEST_F(EditingTest, RewrapDoesNotJoinBeyondTheLineLimit) {
    TextBuffer* b = make("*join*", BUF_WRAP, 20000);
    insert(b, 0, 0, std::string(20000, 'a') + " " + std::string(15000, 'b'));
    ASSERT_EQ(b->lines, 2);
    ASSERT_EQ(buf_line(b, 0)->soft, LINE_SOFT);
    b->margin = LINE_MAX_BYTES;  // now the soft piece is short enough to be joined
    Lines before = lines_of(b);
    // The first piece is now shorter than the margin, but joining it would need 20000 + 1 + 15000
    // = 35001 bytes, more than a line may hold, so the soft end has to stay.
    buf_rewrap(b, 0);
    EXPECT_EQ(lines_of(b), before);
    EXPECT_EQ(buf_wrapjoin(b, 0), 0);
    expect_consistent(b);
}

}  // namespace

namespace {

TEST_F(EditingTest, EndPositionFollowsTheRewrap) {
    TextBuffer* b = make_with("aaaa bbbb cccc dddd");
    b->flags |= BUF_WRAP;  // wrapping switched on over a long line
    b->margin = 5;
    Viewport* v = buf_attachview(b, 0);
    v->cursor = TextPos{0, 19};
    int l;
    short c;
    // The insertion rewraps the whole line: the blank at column 9 is the first one at or past
    // margin 5 and becomes a soft end. The end position (0, 20) lies 10 bytes behind the start of
    // the second piece, hence (1, 10), and the cursor, which stood at the insertion point, must
    // land there too.
    ASSERT_EQ(insert(b, 0, 19, "X", 0, &l, &c), 0);
    EXPECT_EQ(lines_of(b), (Lines{"aaaa bbbb~", "cccc ddddX|"}));
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(1, 10));
    EXPECT_EQ(std::make_pair(int(v->cursor.line), int(v->cursor.column)), std::make_pair(1, 10));
}

}  // namespace
