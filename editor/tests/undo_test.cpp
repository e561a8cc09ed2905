// Undo groups, the ring, replay and redo.
#include "editor/tests/editor_fixture.h"

namespace {

using UndoTest = EditorTest;
using Lines = std::vector<std::string>;

TEST_F(UndoTest, ThreeEventsUndoOneAtATime) {
    TextBuffer* b = make("*three*", BUF_UNDO);
    for (const char* ch : {"a", "b", "c"}) {
        buf_groupundo(b);  // each script event starts by closing the open group
        insert(b, 0, b->lines ? buf_line(b, 0)->length : 0, ch, BUF_INSERT_TYPED);
    }
    buf_groupundo(b);
    int l;
    short c;
    EXPECT_EQ(text_of(b), "abc");
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "ab");
    // Undoing an insertion reports the place the text was taken from: the c stood at column 2.
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 2));
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "");
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
}

TEST_F(UndoTest, UndoInSameEventTakesTheOpenGroup) {
    TextBuffer* b = make_with("keep", BUF_UNDO);
    buf_groupundo(b);
    insert(b, 0, 4, " this");
    int l;
    short c;
    // No call closes the group after the insertion, so the undo has to take the group while it is
    // still open, and a redo must be able to bring it back whole.
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "keep");
    ASSERT_EQ(buf_redo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "keep this");
}

TEST_F(UndoTest, RedoRestoresTextAndNewEditDropsRedo) {
    TextBuffer* b = make_with("hello world", BUF_UNDO);
    buf_groupundo(b);
    buf_delete(b, 0, 5, 0, 11);
    buf_groupundo(b);
    int l;
    short c;
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "hello world");
    // Undoing a deletion reports the end of the text put back, column 11; redoing it reports the
    // place where the text was removed, column 5.
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 11));
    ASSERT_EQ(buf_redo(b, &l, &c), 1);
    EXPECT_EQ(text_of(b), "hello");
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 5));
    buf_groupundo(b);
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    // The undo just before has left a group to redo. A new edit changes the text that group was
    // recorded against, so it can no longer be replayed.
    insert(b, 0, 0, ">");
    EXPECT_EQ(buf_redo(b, &l, &c), 0);
}

TEST_F(UndoTest, RingKeepsTheNewest32Groups) {
    TextBuffer* b = make("*ring*", BUF_UNDO);
    ASSERT_EQ(b->undosize, 32);
    for (int i = 0; i < 40; ++i) {
        insert(b, 0, i, "x");
        // Closing the group after each character makes 40 groups. The ring holds 32, so the oldest
        // 8 are overwritten and their characters stay in the text after the last possible undo.
        buf_groupundo(b);
    }
    int l;
    short c;
    for (int i = 0; i < 32; ++i) ASSERT_EQ(buf_undo(b, &l, &c), 1) << i;
    EXPECT_EQ(text_of(b), std::string(8, 'x'));
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
}

TEST_F(UndoTest, SeveralUndosCanAllBeRedone) {
    TextBuffer* b = make("*multi*", BUF_UNDO | BUF_WRAP, 10);
    std::vector<std::string> states{text_of(b)};
    for (const char* t : {"first words ", "then some more words ", "and the end\n"}) {
        insert(b, b->lines ? b->lines - 1 : 0, 9999, t);
        buf_groupundo(b);
        states.push_back(text_of(b));
    }
    int l;
    short c;
    for (int i = 3; i > 0; --i) {
        ASSERT_EQ(buf_undo(b, &l, &c), 1);
        EXPECT_EQ(text_of(b), states[i - 1]);
    }
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(buf_redo(b, &l, &c), 1);
        EXPECT_EQ(text_of(b), states[i]);
    }
    EXPECT_EQ(buf_redo(b, &l, &c), 0);
}

TEST_F(UndoTest, SoftLineEndComesBackAsSoftLineEnd) {
    for (uint32_t wrap : {0u, static_cast<uint32_t>(BUF_WRAP)}) {
        TextBuffer* b = make("*soft*", BUF_WRAP, 10);
        insert(b, 0, 0, "aaaaaaaaaa bbbbbbbbbb cc\nend");
        // The text was wrapped at 10 with wrapping on; now recording starts, with wrapping on or
        // off. With it off no rewrap can make the soft end again, so the undo record itself has to
        // say that the end was soft.
        b->flags = BUF_UNDO | wrap;
        Lines before = lines_of(b);
        ASSERT_EQ(before, (Lines{"aaaaaaaaaa~", "bbbbbbbbbb~", "cc|", "end|"}));
        buf_groupundo(b);
        buf_delete(b, 0, 5, 1, 5);  // takes a soft line end with it
        buf_groupundo(b);
        int l;
        short c;
        ASSERT_EQ(buf_undo(b, &l, &c), 1);
        EXPECT_EQ(lines_of(b), before) << "wrap " << wrap;
        buf_kill(b);
    }
}

TEST_F(UndoTest, UndoRestoresExactLinesAfterRewrapCascades) {
    TextBuffer* b = make("*cascade*", BUF_WRAP, 12);
    insert(b, 0, 0, "the quick brown fox jumps over the lazy dog and runs far away\nnext para");
    // Recording starts after the first text is in, so the wrapped text is states[0], the oldest
    // state that undo can reach.
    b->flags |= BUF_UNDO;
    std::vector<Lines> states{lines_of(b)};
    struct Edit {
        int line, column;
        const char* text;
        // The end of a deletion, used when text is null; an insertion ignores both values.
        int l2, c2;
    } edits[] = {{0, 0, "a very long prefix ", 0, 0},
                 {1, 2, nullptr, 3, 4},
                 {2, 3, "XYZ XYZ XYZ XYZ", 0, 0},
                 {0, 1, nullptr, 0, 3}};
    for (const Edit& e : edits) {
        if (e.text)
            insert(b, e.line, e.column, e.text);
        else
            buf_delete(b, e.line, e.column, e.l2, e.c2);
        buf_groupundo(b);
        states.push_back(lines_of(b));
    }
    int l;
    short c;
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(buf_undo(b, &l, &c), 1);
        // Comparing lines instead of the plain text also checks where each line breaks and whether
        // its end is soft or hard, which an edit can change far below its own line.
        EXPECT_EQ(lines_of(b), states[i - 1]) << "undo to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(buf_redo(b, &l, &c), 1);
        EXPECT_EQ(lines_of(b), states[i]) << "redo to state " << i;
    }
}

TEST_F(UndoTest, NothingRecordedWhileRecordingIsOff) {
    TextBuffer* b = make_with("text");
    buf_groupundo(b);
    int l;
    short c;
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
    EXPECT_EQ(text_of(b), "text");
}

TEST_F(UndoTest, UnrecordedEditClearsHistory) {
    TextBuffer* b = make_with("one", BUF_UNDO);
    buf_groupundo(b);
    insert(b, 0, 3, " two");
    buf_groupundo(b);
    b->flags &= ~BUF_UNDO;  // the script turns recording off for a moment
    // This shifts the text without a record: " two" was recorded at column 3 but now starts at
    // column 8. Undoing it at the old place would take out the wrong characters, so the history
    // has to go.
    insert(b, 0, 0, "zero ");
    b->flags |= BUF_UNDO;
    int l;
    short c;
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
    EXPECT_EQ(text_of(b), "zero one two");
}

TEST_F(UndoTest, RecordThatCannotBeAllocatedClearsHistory) {
    TextBuffer* b = make_with("one", BUF_UNDO);
    buf_groupundo(b);
    insert(b, 0, 3, " two");
    buf_groupundo(b);
    // The deletion needs no allocation of its own; its record is the first.
    buf_FailAllocationsAfter(0);
    // The edit itself must still succeed when its record fails. The older groups are dropped too,
    // since their positions no longer fit a text with an unrecorded change.
    buf_delete(b, 0, 0, 0, 4);
    buf_FailAllocationsAfter(-1);
    EXPECT_EQ(text_of(b), "two");
    EXPECT_TRUE(has_message("WARNING: Undo history dropped"));
    int l;
    short c;
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
    EXPECT_EQ(text_of(b), "two");
}

TEST_F(UndoTest, RedoReportsTheEndOfTheEditAfterItsRewrap) {
    TextBuffer* b = make("*redo*", BUF_WRAP, 10);
    insert(b, 0, 0, "short words here and more");
    b->flags |= BUF_UNDO;
    buf_groupundo(b);
    int l;
    short c;
    insert(b, 0, 5, " inserted", 0, &l, &c);
    std::pair<int, int> after_insert{l, c};
    buf_groupundo(b);
    ASSERT_EQ(buf_undo(b, &l, &c), 1);
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(0, 5));
    ASSERT_EQ(buf_redo(b, &l, &c), 1);
    EXPECT_EQ(std::make_pair(l, int(c)), after_insert);
    // The distance from the start does not depend on where the rewrap put the line ends. The edit
    // ends after 5 + 9 = 14 characters, more than the width of 10, so its end lies on a later line
    // than its start.
    int64_t offset = buf_dist(b, 0, 0, l, c);
    EXPECT_EQ(text_of(b).substr(0, offset), "short inserted");
}

}  // namespace
