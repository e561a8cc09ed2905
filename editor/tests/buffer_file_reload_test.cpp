// Files changed on disk by other programs: the buffer takes the new text
// in place, as one undoable edit, keeping the views where they were; a
// buffer with unsaved changes is never replaced without asking.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/tests/file_fixture.h"

namespace {

// One call of the first buffer hook, kept so that a test can check how often a reload reported a
// change and from which line.
struct Invalidated {
    TextBuffer* buffer;
    int line;
};
// The list lives in a function-local static because the hook lambdas capture nothing and could not
// reach a member of the fixture. It outlives each test, so SetUp has to empty it.
std::vector<Invalidated>& invalidated() {
    static std::vector<Invalidated> calls;
    return calls;
}
std::vector<Viewport*>& updated_views() {
    static std::vector<Viewport*> views;
    return views;
}

// The fixture replaces the buffer's hooks with recorders, so the tests can see what a reload
// reports as well as what it does to the text.
class ReloadTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        invalidated().clear();
        updated_views().clear();
        // The first hook gets the buffer and the line where the changed text starts, the second a
        // view whose cursor the reload had to move. Both just append, and the tests read the lists
        // afterwards.
        buf_SetFileHooks(BufferFileHooks{[](TextBuffer* b, int line) {
                                             invalidated().push_back({b, line});
                                         },
                                         [](Viewport* v) { updated_views().push_back(v); }});
        // A negative count turns backups off, so a save in these tests adds no backup file to the
        // folder.
        buf_backupcopies = -1;
        file_ = path("paper.tex");
    }

    // The buffer, saved, gives exactly these bytes.
    void expect_buffer_is(TextBuffer* b, const std::string& bytes) {
        std::string copy = path("copy.tex");
        // The empty file exists before the load, so the twin starts as a buffer with a file of its
        // own. Saving that twin leaves the tested buffer, its flags and its file untouched.
        ASSERT_TRUE(write_file(copy, ""));
        TextBuffer* twin = buf_load(copy.c_str());
        ASSERT_EQ(buf_dup(b, twin), 1);
        twin->flags = (twin->flags & ~BUF_INMEMORY) | BUF_MODIFIED;
        // The kind of line end and a missing final line end are held in the file record, apart
        // from the text. Without this step the twin would be written with those of the empty
        // copy.tex, and a CR LF buffer would fail the comparison.
        if (b->file && twin->file) {
            twin->file->lineends = b->file->lineends;
            twin->file->no_final_end = b->file->no_final_end;
        }
        ASSERT_EQ(buf_save(twin, 1, 0), 0);
        EXPECT_EQ(read_file(copy), bytes);
        buf_kill(twin);
        unlink(copy.c_str());
    }

    static std::string numbered(int lines, const std::string& last) {
        std::string out;
        for (int i = 0; i + 1 < lines; ++i) out += "line " + std::to_string(i) + "\n";
        return out + last + "\n";
    }

    std::string file_;
};

TEST_F(ReloadTest, SedOnTheLastLineIsReloadedInPlaceKeepingTheView) {
    std::string old_text = numbered(100, "the last line");
    ASSERT_TRUE(write_file(file_, old_text));
    // New buffers take their flags from these defaults. Undo has to be on before the load, or the
    // undo step checked at the end could not exist.
    buf_defaults.flags = BUF_WRAP | BUF_UNDO;
    TextBuffer* b = buf_load(file_.c_str());
    Viewport* view = buf_attachview(b, 16);
    view->cursor = {10, 3};
    view->origin = {5, 0};
    ASSERT_EQ(
        std::system(("sed -i 's/the last line/THE LAST LINE, changed/' '" + file_ + "'").c_str()),
        0);
    EXPECT_EQ(buf_reloadchanged(), 1);
    expect_buffer_is(b, read_file(file_));
    EXPECT_EQ(view->cursor.line, 10);
    EXPECT_EQ(view->cursor.column, 3);
    EXPECT_EQ(view->origin.line, 5);
    EXPECT_FALSE(b->flags & BUF_MODIFIED);
    EXPECT_TRUE(b->flags & BUF_UNDO);
    ASSERT_EQ(invalidated().size(), 1u);
    EXPECT_EQ(invalidated()[0].line, 99);
    // The first call recorded the file's new state, so a second one finds nothing to do.
    EXPECT_EQ(buf_reloadchanged(), 0);
    // The reload is one undo step.
    int line;
    short column;
    ASSERT_EQ(buf_undo(b, &line, &column), 1);
    expect_buffer_is(b, old_text);
}

TEST_F(ReloadTest, TextAppendedByAnotherProgramAppears) {
    struct Case {
        const char* what;
        std::string before;
        const char* command;
        std::string after;
    } cases[] = {
        {"echo >>", "a\nb\n", "echo tail >>", "a\nb\ntail\n"},
        {"no final line end", "a\nb", "printf 'c\\nd' >>", "a\nbc\nd"},
        {"blank lines", "a\n", "printf '\\n\\n' >>", "a\n\n\n"},
        {"into an empty file", "", "printf 'x\\ny\\n' >>", "x\ny\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(file_, c.before));
        TextBuffer* b = buf_load(file_.c_str());
        ASSERT_EQ(std::system((std::string(c.command) + " '" + file_ + "'").c_str()), 0);
        // Checks that the shell command produced the bytes the case means before the reload is
        // judged by them. In the second case "c" joins the unfinished line "b", which gives "bc".
        ASSERT_EQ(read_file(file_), c.after) << c.what;
        EXPECT_EQ(buf_reloadchanged(), 1) << c.what;
        expect_buffer_is(b, c.after);
        // Every case uses the same file name, and loading a name that already has a buffer returns
        // that buffer. Without the kill the next case would start with this one's text.
        buf_kill(b);
    }
}

TEST_F(ReloadTest, ChangedFilesAreFollowedExactly) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        // A final line end is not a line of text: "a\nb\n" and "a\nb" both hold the lines a and b,
        // so the call counts no reload. The buffer must still take note of it, since the saved
        // copy is compared with the bytes without that end.
        int reloaded = 1;  // 0: the lines stay as they are
    } cases[] = {
        {"truncated", "a\nb\nc\n", "a\n"},
        {"emptied", "a\nb\n", ""},
        {"middle line changed", "a\nbbb\nc\n", "a\nbXb\nc\n"},
        {"final line end removed", "a\nb\n", "a\nb", 0},
        {"same length, other byte", "abc\n", "abd\n"},
        {"now CR LF", "a\nb\n", "a\r\nb\r\nc\r\n"},
        {"wrapped line grows", std::string(70, 'x') + " a b c\n",
         std::string(70, 'x') + " a b c d e f\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(file_, c.before));
        TextBuffer* b = buf_load(file_.c_str());
        ASSERT_TRUE(write_file(file_, c.after));
        EXPECT_EQ(buf_reloadchanged(), c.reloaded) << c.what;
        expect_buffer_is(b, c.after);
        EXPECT_EQ(buf_reloadchanged(), 0) << c.what;
        buf_kill(b);
    }
}

TEST_F(ReloadTest, ModifiedBufferIsNeverReplacedWithoutAsking) {
    ASSERT_TRUE(write_file(file_, "disk\n"));
    TextBuffer* b = buf_load(file_.c_str());
    insert(b, 0, 0, "mine ");
    ASSERT_TRUE(write_file(file_, "disk, changed elsewhere\n"));
    EXPECT_EQ(buf_reloadchanged(), 0);  // the box is closed without an answer
    EXPECT_TRUE(asked("File changed by another program"));
    EXPECT_EQ(text_of(b), "mine disk");
    EXPECT_TRUE(b->flags & BUF_MODIFIED);
    // Not asked again for the same version of the file.
    asked_boxes().clear();
    EXPECT_EQ(buf_reloadchanged(), 0);
    EXPECT_TRUE(asked_boxes().empty());
    // Another change, and this time the user takes it.
    ASSERT_TRUE(write_file(file_, "third version\n"));
    // The queued value is the answer the next box gets. In the first round the queue was empty,
    // which stands for closing the box.
    choice_answers().push_back(BUF_CONFLICT_RELOAD);
    EXPECT_EQ(buf_reloadchanged(), 1);
    EXPECT_EQ(text_of(b), "third version");
    EXPECT_FALSE(b->flags & BUF_MODIFIED);
}

TEST_F(ReloadTest, TouchedFileWithTheSameTextChangesNothing) {
    ASSERT_TRUE(write_file(file_, "same\n"));
    buf_defaults.flags = BUF_WRAP | BUF_UNDO;
    TextBuffer* b = buf_load(file_.c_str());
    // UTIME_OMIT leaves the access time alone. The modification time alone is set, to 12345
    // seconds, so the stamp differs while size and text do not.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    EXPECT_EQ(buf_reloadchanged(), 0);
    // The new stamp is enough to start a reload, hence the message. The comparison then finds
    // equal text, so the result is 0, but the new time is still recorded.
    EXPECT_TRUE(has_message("INFO: Reloading changed file: "));
    EXPECT_EQ(b->filetime, 12345);
    int line;
    short column;
    // With no line replaced there must be no undo step, or the user's first undo would appear to
    // do nothing.
    EXPECT_EQ(buf_undo(b, &line, &column), 0);
}

// Another program writes a new file of the same size and time stamp and
// renames it over the old one: the inode tells.
TEST_F(ReloadTest, ReplacedFileIsSeenByItsInode) {
    ASSERT_TRUE(write_file(file_, "old!\n"));
    TextBuffer* b = buf_load(file_.c_str());
    std::string other = path("other");
    ASSERT_TRUE(write_file(other, "new!\n"));
    // Both texts are 5 bytes long and touch -r copies the old file's time stamp, so neither size
    // nor time can give the change away.
    ASSERT_EQ(std::system(("touch -r '" + file_ + "' '" + other + "'").c_str()), 0);
    ASSERT_EQ(rename(other.c_str(), file_.c_str()), 0);
    EXPECT_EQ(buf_reloadchanged(), 1);
    EXPECT_EQ(text_of(b), "new!");
}

TEST_F(ReloadTest, CursorsAfterTheDifferenceMoveToIt) {
    ASSERT_TRUE(write_file(file_, numbered(60, "end")));
    TextBuffer* b = buf_load(file_.c_str());
    Viewport* before = buf_attachview(b, 16);
    Viewport* after = buf_attachview(b, 16);
    before->cursor = {19, 2};
    after->cursor = {50, 1};
    std::string text = read_file(file_);
    text.replace(text.find("line 20"), 7, "LINE 20");
    ASSERT_TRUE(write_file(file_, text));
    EXPECT_EQ(buf_reloadchanged(), 1);
    EXPECT_EQ(before->cursor.line, 19);
    EXPECT_EQ(before->cursor.column, 2);
    EXPECT_EQ(after->cursor.line, 20);
    EXPECT_EQ(after->cursor.column, 0);
    EXPECT_EQ(updated_views(), std::vector<Viewport*>{after});
}

// The new file is too large for a buffer: the buffer keeps its text but
// may never be saved over the file.
TEST_F(ReloadTest, FileGrownPastTheLineLimitIsNeverSavedOver) {
    ASSERT_TRUE(write_file(file_, "small\n"));
    TextBuffer* b = buf_load(file_.c_str());
    std::string big;
    for (int i = 0; i < BUF_MAX_LINES + 10; ++i) big += "l\n";
    ASSERT_TRUE(write_file(file_, big));
    EXPECT_EQ(buf_reloadchanged(), 0);
    EXPECT_EQ(text_of(b), "small");
    EXPECT_TRUE(b->flags & BUF_READONLY);
    // With the flag cleared and the buffer marked modified, the refusal has to come from something
    // other than the read-only flag.
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    // A plain comparison, because EXPECT_EQ would print both huge strings on a failure.
    EXPECT_TRUE(read_file(file_) == big);
}

// A line longer than a buffer line holds comes in with a reload: what the
// buffer holds is not the file, so even with the read-only flag cleared
// (as a script may) no save cuts the file to it.
TEST_F(ReloadTest, ReloadOfAnOverlongLineIsNeverSavedOver) {
    ASSERT_TRUE(write_file(file_, "small\n"));
    TextBuffer* b = buf_load(file_.c_str());
    const std::string grown = "small\n" + std::string(LINE_MAX_BYTES + 500, 'q') + "\nend\n";
    ASSERT_TRUE(write_file(file_, grown));
    buf_reloadchanged();
    EXPECT_TRUE(b->flags & BUF_READONLY);
    EXPECT_TRUE(has_message("WARNING: File not loaded whole, read-only: " + file_));
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    // The result counts the buffers written. The modified buffer is passed over here just as the
    // direct save refused it.
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_TRUE(read_file(file_) == grown);
}

TEST_F(ReloadTest, VanishedFileIsReportedAndTheBufferKept) {
    ASSERT_TRUE(write_file(file_, "text\n"));
    TextBuffer* b = buf_load(file_.c_str());
    ASSERT_EQ(unlink(file_.c_str()), 0);
    EXPECT_EQ(buf_reloadchanged(), 0);
    EXPECT_TRUE(has_message("ERROR: Can't access the file: " + file_));
    EXPECT_EQ(text_of(b), "text");
    // Asking for this one buffer to be reloaded must also fail without emptying it.
    EXPECT_EQ(buf_reload(b), 0);
    EXPECT_EQ(text_of(b), "text");
}

}  // namespace
