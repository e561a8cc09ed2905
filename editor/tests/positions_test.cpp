// Position arithmetic: shifts, distances, logical lines, character columns.
#include "editor/tests/editor_fixture.h"

namespace {

using PositionsTest = EditorTest;

struct ShiftCase {
    int line, column, n;
    int want_line, want_column, want_rest;
};

TEST_F(PositionsTest, ShiftByBytes) {
    // Lines: "abcdef", "xyz", "" ; 3 lines.
    TextBuffer* b = make_with("abcdef\nxyz\n");
    ASSERT_EQ(b->lines, 3);
    const ShiftCase cases[] = {
        {0, 3, -10, 0, 0, -7},  // runs into the start
        {1, 3, 1, 2, 0, 0},     // over a line end
        {2, 0, 1, 3, 0, 0},     // from the end of the last line to (line count, 0)
        {2, 0, 2, 3, 0, 1},     // one further cannot move
        {0, 0, 7, 1, 0, 0},    {0, 0, 6, 0, 6, 0},  {1, 0, -1, 0, 6, 0},
        {1, 1, -3, 0, 5, 0},   {0, 99, 0, 0, 6, 0},  // the column is cut to the line
        {0, -5, 2, 0, 2, 0},                         // a negative column reads as 0
        {-3, 4, -1, 0, 0, -1},                       // before the first line
        {-3, 4, 2, 0, 2, 0},   {7, 2, 3, 3, 0, 3},   // past the last line
        {7, 2, -1, 2, 0, 0},
    };
    for (const ShiftCase& c : cases) {
        int l;
        short col;
        int rest = buf_shift(b, c.line, c.column, c.n, &l, &col);
        EXPECT_EQ(std::make_tuple(l, int(col), rest),
                  std::make_tuple(c.want_line, c.want_column, c.want_rest))
            << "from (" << c.line << "," << c.column << ") by " << c.n;
    }
}

TEST_F(PositionsTest, DistanceCountsEachLineEndOnce) {
    TextBuffer* b = make_with("abcde\nxyz\nlast");
    EXPECT_EQ(buf_dist(b, 2, 1, 0, 4), -7);
    EXPECT_EQ(buf_dist(b, 0, 4, 2, 1), 7);
    EXPECT_EQ(buf_dist(b, 1, 1, 1, 1), 0);
    EXPECT_EQ(buf_dist(b, 0, 0, 3, 0), 15);  // through the final line end
}

TEST_F(PositionsTest, ShiftAndDistanceAgreeEverywhere) {
    TextBuffer* b = make_with("ab\n\ncdef\ng\n\n\nhij");
    int64_t total = buf_dist(b, 0, 0, b->lines, 0);
    for (int n = 0; n <= total; ++n) {
        int l;
        short c;
        ASSERT_EQ(buf_shift(b, 0, 0, n, &l, &c), 0);
        EXPECT_EQ(buf_dist(b, 0, 0, l, c), n);
        int l2;
        short c2;
        EXPECT_EQ(buf_shift(b, l, c, -n, &l2, &c2), 0);
        EXPECT_EQ(std::make_pair(l2, int(c2)), std::make_pair(0, 0));
    }
}

TEST_F(PositionsTest, ShiftCharsStepsOverUtf8Characters) {
    buf_displaymapping[256] = BUF_ENCODING_UTF8;
    TextBuffer* b = make_with("caf\xC3\xA9!\n\xE2\x82\xAC");  // café!, then a euro sign
    int l;
    short c;
    EXPECT_EQ(buf_shiftchars(b, 0, 3, 1, &l, &c), 0);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 5));
    EXPECT_EQ(buf_shiftchars(b, 0, 5, -1, &l, &c), 0);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 3));
    EXPECT_EQ(buf_shiftchars(b, 0, 6, 2, &l, &c), 0);  // the line end, then the euro sign
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(1, 3));
    EXPECT_EQ(buf_shiftchars(b, 1, 3, 1, &l, &c), 0);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(2, 0));
    EXPECT_EQ(buf_shiftchars(b, 0, 0, -3, &l, &c), -3);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 0));
    EXPECT_EQ(buf_shiftchars(b, 2, 0, -2, &l, &c), 0);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(1, 0));
    EXPECT_EQ(buf_charcolumn(b, 0, 6), 5);
    EXPECT_EQ(buf_bytecolumn(b, 0, 4), 5);
    EXPECT_EQ(buf_bytecolumn(b, 0, 40), 6);
    buf_displaymapping[256] = 0;
    EXPECT_EQ(buf_charcolumn(b, 0, 6), 6);
    EXPECT_EQ(buf_bytecolumn(b, 0, 4), 4);
}

TEST_F(PositionsTest, LogicalLinesOfSoftWrappedPieces) {
    // Physical 0 hard, 1 hard, 2 hard, 3 hard, 4 soft, 5 soft, 6 hard, 7 hard.
    TextBuffer* b = make_with("l0\nl1\nl2\nl3\nfour five six\nl7", BUF_WRAP, 4);
    ASSERT_EQ(lines_of(b), (std::vector<std::string>{"l0|", "l1|", "l2|", "l3|", "four~", "five~",
                                                     "six|", "l7|"}));
    int first, end;
    ASSERT_EQ(buf_searchline(b, 4, &first, &end), 1);
    EXPECT_EQ(std::make_pair(first, end), std::make_pair(4, 7));
    EXPECT_EQ(buf_computeline(b, 6), buf_computeline(b, 4));
    EXPECT_EQ(buf_computeline(b, 7), 5);
    EXPECT_EQ(buf_searchline(b, 6, &first, &end), 0);
    EXPECT_EQ(buf_searchline(b, -1, &first, &end), 0);
    int count, column;
    buf_computelinecol(b, 0, 6, 2, &count, &column);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(column, 2 + 5 + 5);  // "four " and "five " come before it
    int l;
    short c;
    ASSERT_EQ(buf_searchlinecol(b, 4, 11, &l, &c), 1);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(6, 1));
    EXPECT_EQ(buf_searchlinecol(b, 9, 0, &l, &c), 0);
}

}  // namespace
