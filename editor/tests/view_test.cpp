// How views follow edits, the cursor alignment and repaint requests.
#include "editor/tests/editor_fixture.h"

namespace {

using ViewTest = EditorTest;

TextPos pos(int line, int column) { return TextPos{line, static_cast<int16_t>(column)}; }
std::pair<int, int> pp(const TextPos& p) { return {p.line, p.column}; }

TEST_F(ViewTest, InsertionMovesCursorButNotRegionEnds) {
    TextBuffer* b = make_with("hello world\nsecond line");
    Viewport* v = buf_attachview(b, 0);
    v->cursor = pos(0, 5);
    v->regionstart = pos(0, 2);
    v->regionend = pos(0, 5);
    insert(b, 0, 5, "XY");
    EXPECT_EQ(pp(v->cursor), std::make_pair(0, 7));
    EXPECT_EQ(pp(v->regionstart), std::make_pair(0, 2));
    EXPECT_EQ(pp(v->regionend), std::make_pair(0, 5));  // text at the region end stays outside
    insert(b, 0, 2, "\n");
    EXPECT_EQ(pp(v->regionstart), std::make_pair(1, 0));
    EXPECT_EQ(pp(v->cursor), std::make_pair(1, 5));
}

TEST_F(ViewTest, DeletionAroundPositions) {
    TextBuffer* b = make_with("0123456789\nabcdefghij\nKLMNOPQRST");
    Viewport* v = buf_attachview(b, 0);
    v->cursor = pos(1, 4);       // inside the deleted range
    v->regionstart = pos(0, 1);  // before it
    v->regionend = pos(2, 5);    // on the end line after it
    v->xstart = pos(0, 8);
    v->xend = pos(2, 9);
    buf_delete(b, 0, 3, 2, 2);
    EXPECT_EQ(text_of(b), "012MNOPQRST");
    EXPECT_EQ(pp(v->cursor), std::make_pair(0, 3));
    EXPECT_EQ(pp(v->regionstart), std::make_pair(0, 1));
    EXPECT_EQ(pp(v->regionend), std::make_pair(0, 6));
    EXPECT_EQ(pp(v->xstart), std::make_pair(0, 3));
    EXPECT_EQ(pp(v->xend), std::make_pair(0, 10));
    EXPECT_TRUE(b->flags & BUF_XTOUCHED);
}

TEST_F(ViewTest, InsertionAtXRegionStartFallsInside) {
    TextBuffer* b = make_with("abcdefgh");
    Viewport* v = buf_attachview(b, 0);
    v->xstart = pos(0, 2);
    v->xend = pos(0, 4);
    insert(b, 0, 6, "zz");
    EXPECT_FALSE(b->flags & BUF_XTOUCHED);
    insert(b, 0, 2, "yy");
    EXPECT_TRUE(b->flags & BUF_XTOUCHED);
    EXPECT_EQ(pp(v->xstart), std::make_pair(0, 2));
    EXPECT_EQ(pp(v->xend), std::make_pair(0, 6));
}

TEST_F(ViewTest, AlignCursorKeepsScrollMargins) {
    TextBuffer* b = make("*align*");
    Viewport* v = buf_attachview(b, 0);
    v->rows = 20;
    v->columns = 40;
    struct Case {
        int top, left, line, column;
        int want_line, want_column;
    } cases[] = {
        {10, 0, 3, 0, 12, 0},   // above the margin of a scrolled view
        {0, 0, 1, 0, 1, 0},     // at the top of the text nothing moves
        {10, 0, 29, 0, 27, 0},  // below the bottom margin
        {0, 10, 5, 2, 5, 15},   // left of the column margin
        {0, 0, 5, 39, 5, 34},   // right of the column margin
    };
    for (const Case& c : cases) {
        v->origin = pos(c.top, c.left);
        v->cursor = pos(c.line, c.column);
        buf_aligncursor(v);
        EXPECT_EQ(pp(v->cursor), std::make_pair(c.want_line, c.want_column))
            << "top " << c.top << " left " << c.left << " cursor " << c.line << "," << c.column;
    }
    v->rows = 3;  // too small for margins
    v->origin = pos(10, 0);
    v->cursor = pos(10, 0);
    buf_aligncursor(v);
    EXPECT_EQ(v->cursor.line, 10);
    v->columns = 0;  // a window not measured yet keeps the column
    v->cursor = pos(10, 7);
    buf_aligncursor(v);
    EXPECT_EQ(v->cursor.column, 7);
}

std::vector<std::tuple<Viewport*, int, int>> repaints;

TEST_F(ViewTest, RedrawAsksForChangedRowsOrWholeWindow) {
    repaints.clear();
    buf_SetViewWindowHooks(ViewWindowHooks{nullptr, [](Viewport* v, int first, int count) {
                                               repaints.emplace_back(v, first, count);
                                           }});
    TextBuffer* b = make_with("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    Viewport* v = buf_attachview(b, 0);
    v->window = reinterpret_cast<TeXEdit*>(v);
    v->rows = 4;
    v->origin = pos(2, 0);
    insert(b, 3, 0, "x");  // one line changed
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0], std::make_tuple(v, 1, 1));
    insert(b, 4, 0, "\n");  // lines added: whole window
    EXPECT_EQ(repaints.back(), std::make_tuple(v, 0, 0));
    repaints.clear();
    insert(b, 9, 0, "y");  // below the visible part
    EXPECT_TRUE(repaints.empty());
    insert(b, 0, 0, "\n");  // above it: the view keeps showing the same text
    EXPECT_TRUE(repaints.empty());
    EXPECT_EQ(v->origin.line, 3);
}

}  // namespace
