// Buffer creation, the buffer list, duplication and destruction.
#include <functional>

#include "editor/tests/editor_fixture.h"
#include "ps/xalloc.h"

namespace {

using BufferTest = EditorTest;

// File names are case-sensitive: only the exact name finds a buffer.
TEST_F(BufferTest, CreateFindsExistingNameExactly) {
    TextBuffer* a = buf_create("/tmp/Paper.tex");
    EXPECT_EQ(buf_create("/tmp/Paper.tex"), a);
    TextBuffer* b = buf_create("/tmp/paper.tex");
    EXPECT_NE(a, b);
    EXPECT_EQ(buf_first, b);
    EXPECT_EQ(a->firstmodline, 0);
    EXPECT_EQ(a->flags, (buf_defaults.flags & ~BUF_UNDO) | BUF_INMEMORY);
    EXPECT_EQ(a->margin, 72);
    EXPECT_EQ(a->undosize, 32);
    EXPECT_EQ(a->dict.maxlength, 16);
}

TEST_F(BufferTest, RingSizeZeroGivesOneSlotAndNoRecording) {
    buf_defaults.undosize = 0;
    buf_defaults.flags |= BUF_UNDO;
    TextBuffer* b = buf_create("*ring*");
    EXPECT_EQ(b->undosize, 1);
    EXPECT_FALSE(b->flags & BUF_UNDO);
    insert(b, 0, 0, "abc");
    int l;
    short c;
    EXPECT_EQ(buf_undo(b, &l, &c), 0);
    EXPECT_EQ(text_of(b), "abc");
}

TEST_F(BufferTest, DupIntoNonEmptyTargetKeepsOnlySourceLinesWithoutMarkers) {
    TextBuffer* src = make("*src*", BUF_WRAP, 10);
    insert(src, 0, 0, "aaaaaaaaaa bbb\n\nccc");
    buf_line(src, 0)->marker = 3;
    TextBuffer* dst = make("*dst*", BUF_UNDO | BUF_TEXINPUT | BUF_MODIFIED);
    insert(dst, 0, 0, "old 1\nold 2");
    EXPECT_EQ(buf_dup(src, dst), 1);
    EXPECT_EQ(lines_of(dst), lines_of(src));
    EXPECT_EQ(lines_of(dst), (std::vector<std::string>{"aaaaaaaaaa~", "bbb|", "|", "ccc|"}));
    EXPECT_EQ(buf_line(dst, 0)->marker, 0);
    EXPECT_EQ(buf_line(dst, 2), &buf_emptyline);
    EXPECT_TRUE(has_message("ERROR: buf_dup extra lines 4 < 2 of *dst*"));
    EXPECT_EQ(dst->flags & (BUF_UNDO | BUF_TEXINPUT | BUF_MODIFIED), 0u);
    EXPECT_TRUE(dst->flags & BUF_INMEMORY);
    expect_consistent(dst);
}

TEST_F(BufferTest, KillFreesEverythingItAllocated) {
    insert(make("*warm*"), 0, 0, "x");  // the line buffer stays for the program's life
    buf_kill(buf_find("*warm*"));
    size_t base = pellix::xalloc_blocks();
    TextBuffer* b = make("*kill*", BUF_UNDO | BUF_WRAP, 20);
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line number " + std::to_string(i) + " of the test\n";
    insert(b, 0, 0, text);
    buf_delete(b, 5, 3, 900, 2);
    buf_groupundo(b);
    insert(b, 10, 0, "more text that wraps around the margin");
    EXPECT_GT(pellix::xalloc_blocks(), base);
    EXPECT_EQ(buf_kill(b), 0);
    EXPECT_EQ(pellix::xalloc_blocks(), base);
    EXPECT_TRUE(has_message("INFO: Kill *kill*"));
}

TEST_F(BufferTest, KillOfUnlistedBufferReturnsTwo) {
    TextBuffer* b = make("*gone*");
    buf_first = b->next;  // taken off the list behind the editor's back
    EXPECT_EQ(buf_kill(b), 2);
    b->next = buf_first;
    buf_first = b;
}

TEST_F(BufferTest, KillReportsDictionaryReallocatedByTheInterpreter) {
    TextBuffer* b = make("*dict*");
    PSDictEntry* grown = static_cast<PSDictEntry*>(buf_alloc(32 * sizeof(PSDictEntry), "test"));
    b->dict.entries = grown;  // as the interpreter does when it grows a full dictionary
    b->dict.maxlength = 32;
    EXPECT_EQ(buf_kill(b), 0);
    EXPECT_TRUE(has_message("ERROR: BUFFER Dictionary body has been reallocated ..."));
    buf_free(grown);
}

TEST_F(BufferTest, KillClosesWindowsAndDetachesViews) {
    TextBuffer* b = make("*views*");
    Viewport* plain = buf_attachview(b, 4);
    Viewport* shown = buf_attachview(b, 4);
    Viewport* stuck = buf_attachview(b, 4);
    shown->window = reinterpret_cast<TeXEdit*>(shown);
    stuck->window = reinterpret_cast<TeXEdit*>(stuck);
    static Viewport* closable;
    closable = shown;
    buf_SetViewWindowHooks(ViewWindowHooks{[](Viewport* v) {
                                               if (v != closable)
                                                   return 0;  // its page was not found
                                               v->window = nullptr;
                                               buf_detachview(v);
                                               return 1;
                                           },
                                           nullptr});
    EXPECT_EQ(buf_kill(b), 0);
    for (Viewport* v : {plain, shown, stuck}) {
        EXPECT_EQ(v->buffer, nullptr);
        EXPECT_EQ(buf_isview(v), 0);
    }
}

TEST_F(BufferTest, ViewsAttachDetachAndReuseRecords) {
    TextBuffer* b = make("*v*");
    Viewport* v1 = buf_attachview(b, 8);
    Viewport* v2 = buf_attachview(b, 0);
    EXPECT_EQ(b->views, v2);
    EXPECT_EQ(v1->dict.maxlength, 8);
    EXPECT_EQ(v1->dict.save_level, 128);
    EXPECT_EQ(v2->dict.maxlength, 0);
    EXPECT_EQ(buf_isview(v1), 1);
    EXPECT_EQ(buf_isview(nullptr), 0);
    EXPECT_EQ(buf_detachview(v1), 0);
    EXPECT_EQ(buf_detachview(v1), 1);
    EXPECT_EQ(buf_isview(v1), 0);
    Viewport* v3 = buf_attachview(b, 2);
    EXPECT_EQ(v3, v1);  // the pooled record comes back
    EXPECT_EQ(v3->cursor.line, 0);
}

int retry_questions = 0;

TEST_F(BufferTest, AllocationFailureAsksToRetryUntilDeclined) {
    retry_questions = 0;
    buf_SetMessageBox([](const char* text, const char* caption, int yesno, int, int icon) {
        EXPECT_STREQ(caption, "Can't Allocate memory for. Do you want retry ?");
        EXPECT_STREQ(text, "line body");
        EXPECT_EQ(yesno, 1);
        EXPECT_EQ(icon, 1);
        return ++retry_questions < 3 ? 1 : 0;
    });
    buf_FailAllocationsAfter(0);
    EXPECT_EQ(buf_newlinebody(20), nullptr);
    EXPECT_EQ(retry_questions, 3);

    // Memory freed while the question is open: the retry succeeds.
    retry_questions = 0;
    buf_SetMessageBox([](const char*, const char*, int, int, int) {
        ++retry_questions;
        buf_FailAllocationsAfter(-1);
        return 1;
    });
    buf_FailAllocationsAfter(0);
    LineBody* body = buf_newlinebody(20);
    EXPECT_NE(body, nullptr);
    EXPECT_EQ(retry_questions, 1);
    buf_freelinebody(body);

    // Without a GUI nobody is asked and the allocation gives up.
    buf_SetMessageBox(nullptr);
    buf_FailAllocationsAfter(0);
    EXPECT_EQ(buf_newlinebody(20), nullptr);
}

// A copy of a buffer's text stays in use while the buffer's record and
// its edit count are the same: every change of the text moves the count,
// and a killed buffer's record, reused for the next buffer, never comes
// back to a count the old buffer had.
TEST_F(BufferTest, EveryChangeOfTheTextMovesTheEditCount) {
    TextBuffer* other = make_with("replacement\ntext", BUF_WRAP, 10);
    const struct {
        const char* what;
        std::function<void(TextBuffer*)> change;
    } cases[] = {
        {"typing", [](TextBuffer* b) { insert(b, 0, 0, "x"); }},
        {"deleting", [](TextBuffer* b) { buf_delete(b, 0, 0, 0, 1); }},
        {"adding a line", [](TextBuffer* b) { buf_insertlines(b, 1, 1); }},
        {"removing a line", [](TextBuffer* b) { buf_deletelines(b, 1, 1); }},
        {"rewrapping at a new margin", [](TextBuffer* b) { b->margin = 5, buf_rewrap(b, 0); }},
        {"taking another buffer's lines", [other](TextBuffer* b) { buf_dup(other, b); }},
    };
    for (const auto& c : cases) {
        TextBuffer* b = make("*changed*", BUF_WRAP, 40);
        insert(b, 0, 0, "one two three four\nfive");
        const uint32_t before = b->edits;
        const std::vector<std::string> lines = lines_of(b);
        c.change(b);
        EXPECT_NE(lines_of(b), lines) << c.what;
        EXPECT_NE(b->edits, before) << c.what;
        buf_kill(b);
    }

    TextBuffer* old = make("*old*");
    insert(old, 0, 0, "abc");
    insert(old, 0, 3, "def");
    const uint32_t last = old->edits;
    buf_kill(old);
    TextBuffer* reused = make("*new*");
    EXPECT_EQ(reused, old) << "the killed buffer's record is reused";
    insert(reused, 0, 0, "abc");
    EXPECT_GT(reused->edits, last);
}

// A copy of the text is brought up to date from the lowest line changed
// since its count: every line above it must still be as the copy has it,
// soft ends included, and a change far down must not send it to the top.
TEST_F(BufferTest, TheLinesAboveTheLowestChangeStayAsTheyWere) {
    TextBuffer* other = make_with("replacement\ntext", BUF_WRAP, 10);
    const struct {
        const char* what;
        std::function<void(TextBuffer*)> change;
        int at_least;  // the lowest line the change leaves alone
    } cases[] = {
        {"typing on the fourth line", [](TextBuffer* b) { insert(b, 3, 2, "x"); }, 3},
        {"typing that wraps on", [](TextBuffer* b) { insert(b, 3, 0, "long words wrap "); }, 3},
        {"deleting a wrapped line's start", [](TextBuffer* b) { buf_delete(b, 4, 0, 4, 5); }, 3},
        {"deleting across lines", [](TextBuffer* b) { buf_delete(b, 2, 1, 4, 1); }, 2},
        {"adding a line", [](TextBuffer* b) { buf_insertlines(b, 5, 1); }, 4},
        {"removing the last line", [](TextBuffer* b) { buf_deletelines(b, b->lines - 1, 1); }, 0},
        {"rewrapping at a new margin", [](TextBuffer* b) { b->margin = 5, buf_rewrap(b, 0); }, 0},
        {"taking another buffer's lines", [other](TextBuffer* b) { buf_dup(other, b); }, 0},
        {"undoing the last insertion", [](TextBuffer* b) {
             int l;
             short c;
             buf_undo(b, &l, &c);
         }, 0},
    };
    for (const auto& c : cases) {
        TextBuffer* b = make("*changed*", BUF_WRAP | BUF_UNDO, 12);
        insert(b, 0, 0, "one\ntwo\nthree\nfour five six seven\neight");
        const uint32_t before = b->edits;
        const std::vector<std::string> lines = lines_of(b);
        EXPECT_EQ(buf_changedsince(b, before), b->lines) << "nothing changed yet";
        c.change(b);
        const int since = buf_changedsince(b, before);
        EXPECT_GE(since, c.at_least) << c.what;
        const std::vector<std::string> now = lines_of(b);
        for (int i = 0; i < since; ++i)
            ASSERT_EQ(now.at(static_cast<size_t>(i)), lines.at(static_cast<size_t>(i))) << c.what << ", line " << i;
        buf_kill(b);
    }
}

// Past the changes it remembers, a buffer sends a copy back to its start.
TEST_F(BufferTest, ManyEditsSinceACountChangeFromTheTop) {
    TextBuffer* b = make_with("a\nb\nc");
    const uint32_t before = b->edits;
    for (int i = 0; i < 20; ++i) insert(b, 2, 0, "x");
    EXPECT_EQ(buf_changedsince(b, before), 0);
    const uint32_t recent = b->edits;
    insert(b, 2, 0, "y");
    EXPECT_EQ(buf_changedsince(b, recent), 2);
}

}  // namespace
