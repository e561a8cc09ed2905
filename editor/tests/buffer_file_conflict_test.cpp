// Another program writes the file between the load (or the last save) and
// the next save: the user chooses what happens, a save nobody asked for
// never writes over the other text, and the timer's auto-save writes only
// the recovery copy that the next load offers after a crash.
#include <sys/wait.h>
#include <unistd.h>

#include "editor/tests/file_fixture.h"

namespace {

constexpr const char* kConflict = "File changed by another program";

class ConflictTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        buf_backupcopies = 1;
        file_ = path("paper.tex");
        twin_ = file_ + "-AutoSave";
    }

    // The user's buffer, saved once (so the backup of the first save is
    // made), then edited again; then another program writes the file.
    TextBuffer* both_changed() {
        EXPECT_TRUE(write_file(file_, "first\n"));
        TextBuffer* b = buf_load(file_.c_str());
        set_text(b, "mine, saved");
        EXPECT_EQ(buf_save(b, 1, 0), 0);
        set_text(b, "mine, typed since");
        EXPECT_TRUE(write_file(file_, "the other program's text\n"));
        return b;
    }

    std::string file_, twin_;
};

TEST_F(ConflictTest, SaveAsksAndDoesWhatTheUserChose) {
    struct Case {
        const char* what;
        int answer;          // BUF_CONFLICT_*, -1 for the box closed
        std::string name;    // the name a save elsewhere gets
        bool saved;          // buf_save gives 0
        std::string buffer;  // the buffer's text afterwards
        std::string file;    // the file's text afterwards
        std::string message;
    } cases[] = {
        {"reload", BUF_CONFLICT_RELOAD, "", true, "the other program's text",
         "the other program's text\n", "INFO: Taking the other program's text"},
        {"overwrite", BUF_CONFLICT_OVERWRITE, "", true, "mine, typed since", "mine, typed since\n",
         "INFO: Saving over the other program's text, kept as the backup: "},
        {"save elsewhere", BUF_CONFLICT_ELSEWHERE, "mine.tex", true, "mine, typed since",
         "the other program's text\n", "INFO: Saved elsewhere: "},
        {"save elsewhere under its own name", BUF_CONFLICT_ELSEWHERE, "paper.tex", true, "mine, typed since",
         "mine, typed since\n", "INFO: Saving over the other program's text, kept as the backup: "},
        {"save elsewhere cancelled", BUF_CONFLICT_ELSEWHERE, "", false, "mine, typed since",
         "the other program's text\n", "INFO: Not saved: "},
        {"box closed", -1, "", false, "mine, typed since", "the other program's text\n",
         "INFO: Not saved: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBuffer* b = both_changed();
        asked_boxes().clear();
        choice_answers() = {c.answer};
        chosen_name() = c.name.empty() ? "" : path(c.name);
        EXPECT_EQ(buf_save(b, 1, 0) == 0, c.saved);
        EXPECT_TRUE(asked(kConflict));
        EXPECT_NE(asked_boxes().back().text.find("`" + file_ + "'"), std::string::npos);
        EXPECT_EQ(text_of(b), c.buffer);
        EXPECT_EQ(read_file(file_), c.file);
        EXPECT_TRUE(has_message(c.message));
        EXPECT_TRUE(has_message("WARNING: Changed by another program since it was loaded or saved: " + file_));
        if (c.answer == BUF_CONFLICT_RELOAD) {
            // The user's text is one Undo away.
            EXPECT_FALSE(b->flags & BUF_MODIFIED);
            int line;
            short column;
            buf_undo(b, &line, &column);
            EXPECT_EQ(text_of(b), "mine, typed since");
        }
        if (c.answer == BUF_CONFLICT_OVERWRITE) {
            EXPECT_EQ(read_file(file_ + ".Backup"), "the other program's text\n");
        }
        if (c.answer == BUF_CONFLICT_ELSEWHERE && c.saved && c.name != "paper.tex") {
            EXPECT_EQ(std::string(b->name), path(c.name));
            EXPECT_EQ(read_file(path(c.name)), "mine, typed since\n");
        }
        if (!c.saved) {
            // Nothing is lost: the text is in the recovery copy.
            EXPECT_TRUE(b->flags & BUF_MODIFIED);
            EXPECT_EQ(read_file(twin_), "mine, typed since\n");
        }
        while (buf_first) buf_kill(buf_first);
        std::system(("rm -f '" + dir_ + "'/*").c_str());
        captured_messages().clear();
    }
}

// Switching to another program saves without asking: the other text stays,
// the buffer goes to the recovery copy, the user is told; coming back asks.
TEST_F(ConflictTest, UnattendedSaveKeepsTheOtherTextAndAsksOnReturn) {
    TextBuffer* b = both_changed();
    asked_boxes().clear();
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_TRUE(asked_boxes().empty()) << "nothing is asked while the user is away";
    EXPECT_EQ(read_file(file_), "the other program's text\n");
    EXPECT_EQ(read_file(twin_), "mine, typed since\n");
    EXPECT_TRUE(has_message("WARNING: Not saved: " + file_));
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_NE(notices()[0].find(twin_), std::string::npos);
    EXPECT_TRUE(b->flags & BUF_MODIFIED);

    // Back in the program, the user is asked once and overwrites.
    choice_answers() = {BUF_CONFLICT_OVERWRITE};
    EXPECT_EQ(buf_reloadchanged(), 0);
    EXPECT_TRUE(asked(kConflict));
    EXPECT_EQ(read_file(file_), "mine, typed since\n");
    EXPECT_EQ(read_file(file_ + ".Backup"), "the other program's text\n");
    EXPECT_FALSE(buf_pathexists(twin_)) << "the saved text needs no recovery copy";
    EXPECT_FALSE(b->flags & BUF_MODIFIED);
}

// A file that did not exist at load and that another program made since.
TEST_F(ConflictTest, FileCreatedMeanwhileIsNotWrittenOverUnasked) {
    TextBuffer* b = buf_load(file_.c_str());
    set_text(b, "new document");
    ASSERT_TRUE(write_file(file_, "made by another program\n"));
    EXPECT_NE(buf_save(b, 1, 0), 0);
    EXPECT_TRUE(asked(kConflict));
    EXPECT_EQ(read_file(file_), "made by another program\n");
    EXPECT_EQ(read_file(twin_), "new document\n");
}

// A file that nobody else touched is saved without a question, also by
// the unattended save, and a deleted one is made again.
TEST_F(ConflictTest, NoQuestionWhenOnlyTheBufferChanged) {
    ASSERT_TRUE(write_file(file_, "first\n"));
    TextBuffer* b = buf_load(file_.c_str());
    set_text(b, "second");
    EXPECT_EQ(buf_saveall(1, 0), 1);
    set_text(b, "third");
    unlink(file_.c_str());
    EXPECT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file_), "third\n");
    EXPECT_TRUE(asked_boxes().empty());
}

// Another program deleted the file or renamed it away: the save nobody
// asked for (leaving the program) does not make it again behind the
// user's back; the text goes to the recovery copy and the user is told.
// A save the user asks for makes it again.
TEST_F(ConflictTest, FileDeletedMeanwhileIsNotMadeAgainUnasked) {
    for (bool renamed : {false, true}) {
        ASSERT_TRUE(write_file(file_, "first\n"));
        TextBuffer* b = buf_load(file_.c_str());
        set_text(b, "second");
        if (renamed) {
            ASSERT_EQ(rename(file_.c_str(), (file_ + ".moved").c_str()), 0);
        } else {
            ASSERT_EQ(unlink(file_.c_str()), 0);
        }
        notices().clear();
        EXPECT_EQ(buf_saveall(1, 0), 0) << renamed;
        EXPECT_FALSE(buf_pathexists(file_)) << renamed;
        EXPECT_EQ(read_file(twin_), "second\n") << renamed;
        EXPECT_EQ(notices().size(), 1u) << renamed;
        EXPECT_TRUE(b->flags & BUF_MODIFIED) << renamed;
        EXPECT_EQ(buf_save(b, 1, 0), 0) << renamed;
        EXPECT_EQ(read_file(file_), "second\n") << renamed;
        buf_kill(b);
        unlink((file_ + ".moved").c_str());
    }
}

// The timer's auto-save writes the recovery copy only, and only when the
// text changed since it was last written.
TEST_F(ConflictTest, AutoSaveWritesTheRecoveryCopyNotTheFile) {
    ASSERT_TRUE(write_file(file_, "one\rtwo\r"));
    TextBuffer* b = buf_load(file_.c_str());
    EXPECT_EQ(buf_autosaveall(), 0) << "nothing typed, nothing written";
    insert(b, 0, 3, "!");
    EXPECT_EQ(buf_autosaveall(), 1);
    EXPECT_EQ(read_file(twin_), "one!\rtwo\r") << "in the file's own line ends";
    EXPECT_EQ(read_file(file_), "one\rtwo\r");
    EXPECT_TRUE(has_message("INFO: AutoSave file written: " + twin_));
    EXPECT_EQ(buf_autosaveall(), 0);
    insert(b, 1, 3, "?");
    EXPECT_EQ(buf_autosaveall(), 1);
    EXPECT_EQ(read_file(twin_), "one!\rtwo?\r");
    // The save of the file makes the copy unneeded.
    EXPECT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_FALSE(buf_pathexists(twin_));
    EXPECT_EQ(read_file(file_), "one!\rtwo?\r");
}

// The program dies (SIGKILL) after typing and an auto-save; the next load
// offers the recovery copy, and taking it brings back every typed word.
TEST_F(ConflictTest, RecoveryCopyBringsBackWhatACrashWouldHaveLost) {
    ASSERT_TRUE(write_file(file_, "\\section{Intro}\n"));
    pid_t pid = fork();
    if (pid == 0) {
        TextBuffer* b = buf_load(file_.c_str());
        insert(b, 1, 0, "Typed before the crash.");
        buf_autosaveall();
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(file_), "\\section{Intro}\n") << "the file was never written";

    box_answers() = {1};
    TextBuffer* b = buf_load(file_.c_str());
    EXPECT_TRUE(asked("AutoRecovery Save"));
    EXPECT_EQ(text_of(b), "\\section{Intro}\nTyped before the crash.");
    EXPECT_TRUE(b->flags & BUF_MODIFIED);
    EXPECT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file_), "\\section{Intro}\nTyped before the crash.\n");
    EXPECT_FALSE(buf_pathexists(twin_));
}

// The user declines to save over another program's text, and the program
// dies; the next run recovers the typed text and still asks before any
// save writes over the other program's version, until the user says so.
TEST_F(ConflictTest, ADeclinedOverwriteOutlivesACrash) {
    ASSERT_TRUE(write_file(file_, "first\n"));
    pid_t pid = fork();
    if (pid == 0) {
        TextBuffer* b = buf_load(file_.c_str());
        insert(b, 0, 0, "mine, ");
        write_file(file_, "the other program's text\n");
        buf_save(b, 1, 0);  // asks; the box is closed
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(read_file(twin_), "mine, first\n") << "the declined save kept the text in the twin";

    box_answers() = {1};
    TextBuffer* b = buf_load(file_.c_str());
    ASSERT_TRUE(asked("AutoRecovery Save"));
    EXPECT_EQ(text_of(b), "mine, first");
    for (int save = 0; save < 2; ++save) {
        asked_boxes().clear();
        EXPECT_NE(buf_save(b, 1, 0), 0) << save;
        EXPECT_TRUE(asked(kConflict)) << save;
        EXPECT_EQ(read_file(file_), "the other program's text\n") << save;
    }
    choice_answers() = {BUF_CONFLICT_OVERWRITE};
    EXPECT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file_), "mine, first\n");
    EXPECT_EQ(read_file(file_ + ".Backup"), "the other program's text\n");
}

// A recovery copy the user declined at load is kept aside, under a dated
// name, when a new one is written.
TEST_F(ConflictTest, DeclinedRecoveryCopyIsSetAsideNotOverwritten) {
    ASSERT_TRUE(write_file(file_, "file\n"));
    ASSERT_TRUE(write_file(twin_, "work of an earlier run\n"));
    TextBuffer* b = buf_load(file_.c_str());  // the box answers no
    insert(b, 0, 0, "new ");
    EXPECT_EQ(buf_autosaveall(), 1);
    EXPECT_EQ(read_file(twin_), "new file\n");
    std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].rfind("paper.tex-AutoSave-", 0), 0u);
    EXPECT_EQ(read_file(path(names[2])), "work of an earlier run\n");
    EXPECT_TRUE(has_message("INFO: The AutoSave file kept from before is now: "));
}

}  // namespace
