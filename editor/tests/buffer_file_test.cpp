// Loading and saving buffers: round trips, flags, names, backups, the
// auto-save twin, files that cannot or must not be loaded, rename and
// insertion of a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "editor/tests/file_fixture.h"

namespace {

using BufferFileTest = FileTest;

// Nothing is edited between load and save, so any byte that differs was changed by the loading or
// the saving itself.
TEST_F(BufferFileTest, LoadAndSaveGiveBackTheSameBytes) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one line end", "\n"},
        {"no final line end", "a\nb"},
        {"final line end", "a\nb\n"},
        {"CR LF stays CR LF", "\\section{A}\r\ntext\r\n"},
        {"CR LF without final end", "a\r\nb"},
        {"CR only", "a\rb\r"},
        {"CR only without final end", "a\rb"},
        {"tabs kept", "\tx\t= 1;\n"},
        {"blank lines", "\n\n\n"},
        {"Latin-1", "caf\xe9 na\xefve \xa7\n"},
        {"UTF-8", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\n"},
        {"wrapped at the margin", std::string(100, 'x') + " " + std::string(80, 'y') + " z\n"},
        {"blank past the margin at the end", std::string(90, 'x') + " "},
        {"blank past the margin before the end", std::string(90, 'x') + " \n"},
    };
    for (const Case& c : cases) {
        std::string file = path("case.tex");
        ASSERT_TRUE(write_file(file, c.bytes));
        // A mode that a newly created file would not normally get, so the check after the save
        // shows that the old mode was carried over.
        chmod(file.c_str(), 0640);
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->flags & (BUF_READONLY | BUF_MODIFIED | BUF_INMEMORY), 0u) << c.what;
        // The flag is set by hand to make the save write the text although nothing was typed.
        b->flags |= BUF_MODIFIED;
        EXPECT_EQ(buf_save(b, 1, 0), 0) << c.what;
        EXPECT_EQ(read_file(file), c.bytes) << c.what;
        EXPECT_EQ(mode_of(file), 0640u) << c.what;
        EXPECT_FALSE(b->flags & BUF_MODIFIED) << c.what;
        buf_kill(b);
        // The next case uses the same name and must not meet this one's backup. If none was made,
        // unlink simply fails.
        unlink((file + ".Backup").c_str());
    }
}

TEST_F(BufferFileTest, EditedCrLfFileStaysCrLf) {
    std::string file = path("dos.tex");
    ASSERT_TRUE(write_file(file, "one\r\ntwo\r\n"));
    TextBuffer* b = buf_load(file.c_str());
    // The line is typed with a plain "\n", yet it has to reach the disk with the "\r\n" the rest
    // of the file uses.
    insert(b, 1, 0, "new\n");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file), "one\r\nnew\r\ntwo\r\n");
}

// One character edited: every line end stays the file's own kind.
TEST_F(BufferFileTest, EditedFileKeepsItsOwnLineEnds) {
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"CR only", "\\section{A}\rtext\rend\r", "\\section{A}\rtexts\rend\r"},
        {"CR only, no final end", "\\section{A}\rtext\rend", "\\section{A}\rtexts\rend"},
        {"CR LF", "\\section{A}\r\ntext\r\nend\r\n", "\\section{A}\r\ntexts\r\nend\r\n"},
        {"LF", "\\section{A}\ntext\nend\n", "\\section{A}\ntexts\nend\n"},
    };
    for (const Case& c : cases) {
        std::string file = path("ends.tex");
        ASSERT_TRUE(write_file(file, c.before));
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_FALSE(has_message("WARNING: Mixed line ends")) << c.what;
        insert(b, 1, 4, "s");
        ASSERT_EQ(buf_save(b, 1, 1), 0) << c.what;
        EXPECT_EQ(read_file(file), c.after) << c.what;
        buf_kill(b);
    }
}

// A file whose lines end in different ways keeps every line's own end
// through edits elsewhere: an unchanged line, and a changed line in the
// place of an old one, keep theirs; a new line takes the kind most lines
// have.
TEST_F(BufferFileTest, MixedLineEndsAreKeptLineByLine) {
    // A binary file's lone CRs (0x0D inside data) are line ends to the
    // editor, and data to the file.
    const std::string binary = std::string("\x89PNG\r\n\x1a\n\0\0\rIHDR\r\x7f\xff\r\n\x01\r", 22) + "tail";
    // Each case loads the first text, applies one edit and compares the whole file. Where a line
    // is added, two of the three old lines end in CR LF, so the new one gets CR LF too. The binary
    // text is built with an explicit length of 22 because its zero bytes would otherwise end the
    // string early.
    struct Case {
        const char* what;
        std::string before;
        std::function<void(TextBuffer*)> edit;
        std::string after;
    } cases[] = {
        {"one character typed", "a\r\nb\r\nc\nd\r\ne\rf\n", [](TextBuffer* b) { insert(b, 2, 1, "x"); },
         "a\r\nb\r\ncx\nd\r\ne\rf\n"},
        {"no final end", "a\rb\nc", [](TextBuffer* b) { insert(b, 0, 0, "x"); }, "xa\rb\nc"},
        {"a line added", "a\r\nb\nc\r\n", [](TextBuffer* b) { insert(b, 1, 0, "new\n"); },
         "a\r\nnew\r\nb\nc\r\n"},
        {"a line removed", "a\rb\r\nc\nd\r", [](TextBuffer* b) { buf_delete(b, 1, 0, 2, 0); }, "a\rc\nd\r"},
        {"a line changed whole", "a\r\nb\rc\n",
         [](TextBuffer* b) {
             buf_delete(b, 1, 0, 1, buf_line(b, 1)->length);
             insert(b, 1, 0, "other");
         },
         "a\r\nother\rc\n"},
        {"binary file with lone CRs", binary, [](TextBuffer* b) { insert(b, b->lines - 1, 0, "x"); },
         binary.substr(0, 22) + "xtail"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each case, so no buffer, backup or twin of an earlier one can be picked
        // up.
        std::string file = path("mixed" + std::to_string(++n) + ".tex");
        ASSERT_TRUE(write_file(file, c.before));
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(has_message("WARNING: Mixed line ends"));
        c.edit(b);
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        EXPECT_EQ(read_file(file), c.after);
        // The next save starts from the file as written.
        insert(b, 0, 0, "y");
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        EXPECT_EQ(read_file(file), "y" + c.after);
        buf_kill(b);
    }
}

// The recovery copy, and the file after another program rewrote it and
// the buffer took its text, keep their lines' ends as well.
TEST_F(BufferFileTest, MixedLineEndsAreKeptInTheRecoveryCopyAndAfterAReload) {
    std::string file = path("mixed.tex");
    ASSERT_TRUE(write_file(file, "a\r\nb\nc\r"));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    insert(b, 1, 0, "x");
    // The twin is written beside the file under the name plus "-AutoSave". It must carry the edit
    // and the three different line ends, since it may become the user's text after a crash.
    ASSERT_EQ(buf_writeautosave(b), 1);
    EXPECT_EQ(read_file(file + "-AutoSave"), "a\r\nxb\nc\r");
    buf_kill(b);
    // The buffer was modified when it was killed, so its twin stays on disk. Left there, it would
    // make the next load ask about recovery.
    unlink((file + "-AutoSave").c_str());

    b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(write_file(file, "a\nb\rc\r\nd\r"));
    // Lines a, b and c have the same text as before but other line ends, and d is new. The ends
    // must come from the rewritten file even for lines whose text did not change.
    ASSERT_EQ(buf_reloadchanged(), 1);
    insert(b, 3, 0, "x");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file), "a\nb\rc\r\nxd\r");
}

TEST_F(BufferFileTest, LoadSetsFlagsAndRecordsTheFile) {
    std::string file = path("a.tex");
    ASSERT_TRUE(write_file(file, "x\ny\n"));
    buf_defaults.flags = BUF_WRAP | BUF_UNDO;
    TextBuffer* b = buf_load(file.c_str());
    EXPECT_EQ(b->flags, BUF_WRAP | BUF_UNDO);
    EXPECT_EQ(b->lines, 2);
    // With no line changed, the first modified line lies just past the last one: two lines, so
    // index 2.
    EXPECT_EQ(b->firstmodline, 2);
    EXPECT_EQ(b->filesize, 4);
    EXPECT_NE(b->filetime, 0);
    EXPECT_TRUE(has_message("Load file: " + file));
    // Loading again finds the buffer and moves it to the front.
    TextBuffer* other = buf_load(path("other.tex").c_str());
    // The second file does not exist, but its buffer still goes to the front, so the next load has
    // something to move the first buffer past.
    EXPECT_EQ(buf_first, other);
    EXPECT_EQ(buf_load(file.c_str()), b);
    EXPECT_EQ(buf_first, b);
}

TEST_F(BufferFileTest, MissingFileGivesEmptyBufferAndSaveCreatesIt) {
    std::string file = path("new.tex");
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->lines, 0);
    // BUF_BACKEDUP is set from the start: there is no old file that the first save would have to
    // copy. The file time is 0 for the same reason.
    EXPECT_EQ(b->flags, buf_defaults.flags | BUF_NOFILE | BUF_BACKEDUP);
    EXPECT_EQ(b->filetime, 0);
    insert(b, 0, 0, "hello");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    // The text was typed without a line end, and the save adds the final one.
    EXPECT_EQ(read_file(file), "hello\n");
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the new file is expected to have mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode_of(file), 0666u & ~mask);
    EXPECT_EQ(files(), std::vector<std::string>{"new.tex"});
}

TEST_F(BufferFileTest, ScratchNameNeverTouchesTheDisk) {
    TextBuffer* b = buf_load("* Console *");
    ASSERT_NE(b, nullptr);
    // A name starting with an asterisk stands for a buffer without a file. It takes the default
    // flags except undo.
    EXPECT_EQ(b->flags, (buf_defaults.flags & ~BUF_UNDO) | BUF_NOFILE | BUF_BACKEDUP);
    insert(b, 0, 0, "log");
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    EXPECT_FALSE(has_message("Load file: "));
}

TEST_F(BufferFileTest, NamesAreCanonicalAndCaseSensitive) {
    ASSERT_TRUE(write_file(path("A.tex"), "upper\n"));
    ASSERT_TRUE(write_file(path("a.tex"), "lower\n"));
    mkdir(path("sub").c_str(), 0755);
    TextBuffer* upper = buf_load(path("A.tex").c_str());
    TextBuffer* lower = buf_load(path("a.tex").c_str());
    EXPECT_NE(upper, lower);
    EXPECT_EQ(text_of(upper), "upper");
    EXPECT_EQ(text_of(lower), "lower");
    // The folder "sub" was created so that this path is real. Once "..", "." and the doubled slash
    // are folded it is the name of the first buffer, so that buffer must come back and not a
    // second one for the same file.
    EXPECT_EQ(buf_load((dir_ + "/sub/.././/A.tex").c_str()), upper);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_EQ(buf_load("a.tex"), lower);
    // The relative name was matched to the loaded buffer through the current folder, and the
    // stored name is still the full one.
    EXPECT_EQ(std::string(lower->name), path("a.tex"));
}

TEST_F(BufferFileTest, ReadOnlyFileLoadsReadOnlyAndIsNotSaved) {
    std::string file = path("ro.tex");
    ASSERT_TRUE(write_file(file, "keep\n"));
    chmod(file.c_str(), 0444);
    // Permission bits do not hold root back, so the check runs through as_nobody. The lambda
    // answers with a number that tells the failures apart: 1 for wrong flags after the load, 2 for
    // a save that was not refused.
    int result = as_nobody([&] {
        buf_SetMessageBox(nullptr);
        TextBuffer* b = buf_load(file.c_str());
        if (!b || !(b->flags & BUF_READONLY) || (b->flags & BUF_UNDO)) return 1;
        b->flags |= BUF_MODIFIED;
        return buf_save(b, 1, 0) == PSE_invalidaccess ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(file), "keep\n");
    EXPECT_EQ(files(), std::vector<std::string>{"ro.tex"});
}

TEST_F(BufferFileTest, FoldersFifosAndDevicesAreRefused) {
    // Opening a FIFO for reading can wait forever for a writer, and /dev/zero never comes to an
    // end, so both must be turned down before any reading starts.
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& name : {dir_, fifo, std::string("/dev/zero")}) {
        // Emptied for each name, so the count of one box below belongs to this name alone.
        asked_boxes().clear();
        EXPECT_EQ(buf_load(name.c_str()), nullptr) << name;
        // A refused load must not leave a buffer behind that a later lookup would find.
        EXPECT_EQ(buf_find(name.c_str()), nullptr) << name;
        EXPECT_EQ(asked_boxes().size(), 1u) << name;
    }
}

TEST_F(BufferFileTest, SingleBackupIsMadeOncePerRun) {
    buf_backupcopies = 1;
    std::string file = path("b.tex");
    ASSERT_TRUE(write_file(file, "v1\n"));
    ASSERT_TRUE(write_file(file + ".Backup", "from an earlier run\n"));
    TextBuffer* b = buf_load(file.c_str());
    set_text(b, "v2");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    // The first save replaced the old backup with the file as it was on disk before that save.
    EXPECT_EQ(read_file(file + ".Backup"), "v1\n");
    set_text(b, "v3");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file), "v3\n");
    // The second save made no backup. Otherwise "v2", an intermediate state of this run, would
    // have replaced the text the run started from.
    EXPECT_EQ(read_file(file + ".Backup"), "v1\n");
    // The next run's first save replaces it.
    buf_kill(b);
    // Killing and loading again counts as a new run, so the next save backs up what is on disk
    // now, "v3".
    b = load_touched(file);
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file + ".Backup"), "v3\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"b.tex", "b.tex.Backup"}));
}

TEST_F(BufferFileTest, NoBackupWhenCopiesAreNegative) {
    buf_backupcopies = -1;
    std::string file = path("n.tex");
    ASSERT_TRUE(write_file(file, "v1\n"));
    ASSERT_EQ(buf_save(load_touched(file), 1, 0), 0);
    EXPECT_EQ(files(), std::vector<std::string>{"n.tex"});
}

// Three runs save within moments: each keeps a dated backup; within one
// second the later names carry the letters B, C...
TEST_F(BufferFileTest, DatedBackupsGetLettersWithinOneSecond) {
    // Far more copies than the three made here, so none is pruned.
    buf_backupcopies = 1000;
    std::string file = path("d.tex");
    ASSERT_TRUE(write_file(file, "v0\n"));
    for (int run = 1; run <= 3; ++run) {
        TextBuffer* b = buf_load(file.c_str());
        set_text(b, "v" + std::to_string(run));
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        buf_kill(b);
    }
    // The first group is the date and time stamp, the second the optional letter, which is empty
    // for the first backup of a second.
    std::regex dated(R"(d\.tex\.Backup-(\d{8}-\d{6})([B-Z]?))");
    std::vector<std::pair<std::string, std::string>> backups;  // stamp, letter
    std::vector<std::string> contents;
    for (const std::string& f : files()) {
        std::smatch m;
        if (std::regex_match(f, m, dated)) {
            backups.push_back({m[1], m[2]});
            contents.push_back(read_file(path(f)));
        }
    }
    ASSERT_EQ(backups.size(), 3u);
    // Each run backs up the version before its own save, so v0, v1 and v2 are found and v3 is in
    // the file itself.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"v0\n", "v1\n", "v2\n"}));
    // Within one stamp: no letter first, then B, C.
    for (size_t i = 0; i < backups.size(); ++i) {
        // Counts the earlier backups with the same stamp, which relies on the names coming in
        // sorted order. Three within one second give 0, 1 and 2, so no letter, then 'A' + 1 = B
        // and 'A' + 2 = C. If the clock moves on between runs, the count starts again at 0.
        size_t same_before = 0;
        for (size_t j = 0; j < i; ++j) same_before += backups[j].first == backups[i].first;
        std::string expected = same_before == 0 ? "" : std::string(1, char('A' + same_before));
        EXPECT_EQ(backups[i].second, expected);
    }
}

TEST_F(BufferFileTest, DatedBackupsArePrunedToTheNewest) {
    buf_backupcopies = 2;
    std::string file = path("p.tex");
    ASSERT_TRUE(write_file(file, "v0\n"));
    // A stamp far older than those the runs will make, so this copy has to be among the first to
    // go.
    ASSERT_TRUE(write_file(file + ".Backup-20000101-000000", "very old\n"));
    for (int run = 1; run <= 4; ++run) {
        TextBuffer* b = buf_load(file.c_str());
        set_text(b, "v" + std::to_string(run));
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        buf_kill(b);
    }
    std::vector<std::string> kept;
    for (const std::string& f : files())
        if (f != "p.tex") kept.push_back(read_file(path(f)));
    std::sort(kept.begin(), kept.end());
    // The four runs back up v0 to v3, which makes five copies with the old one. With a limit of
    // two, the last two made remain.
    EXPECT_EQ(kept, (std::vector<std::string>{"v2\n", "v3\n"}));
}

// Large files: the dated backups stop at what they may take together
// (sparse files stand in for 40 MB of history each); the newest is kept.
TEST_F(BufferFileTest, DatedBackupsStayWithinTheirSpace) {
    // The count limit is out of reach here, so any backup that disappears was removed for its
    // size.
    buf_backupcopies = 1000;
    std::string file = path("big.tex");
    ASSERT_TRUE(write_file(file, "now\n"));
    for (const char* date : {"20000101-000000", "20010101-000000", "20020101-000000"}) {
        const std::string older = file + ".Backup-" + date;
        ASSERT_TRUE(write_file(older, ""));
        // Growing an empty file with truncate sets its size without filling disk blocks, so the
        // test needs almost no space.
        ASSERT_EQ(truncate(older.c_str(), 40 * 1000 * 1000), 0);
    }
    TextBuffer* b = buf_load(file.c_str());
    set_text(b, "next");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    std::vector<std::string> left = files();
    // The file, its new backup and two of the three old ones. Three old copies make 120 MB, which
    // is too much, while two with 80 MB may stay, and the oldest is the one removed.
    EXPECT_EQ(left.size(), 4u);
    EXPECT_TRUE(std::find(left.begin(), left.end(), "big.tex.Backup-20000101-000000") == left.end());
    EXPECT_TRUE(std::find(left.begin(), left.end(), "big.tex.Backup-20020101-000000") != left.end());
}

TEST_F(BufferFileTest, SaveKeepsModeOwnerAndHardLinks) {
    buf_backupcopies = 1;
    std::string file = path("linked.tex");
    std::string other = path("other-name.tex");
    ASSERT_TRUE(write_file(file, "old\n"));
    chmod(file.c_str(), 0604);
    // Both names now lead to the same inode. Renaming a new file over the first name would
    // separate them and leave the second with the old text.
    ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
    TextBuffer* b = buf_load(file.c_str());
    set_text(b, "new");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file), "new\n");
    EXPECT_EQ(read_file(other), "new\n");
    EXPECT_EQ(mode_of(file), 0604u);
    // The backup has to be a copy. Had the original been renamed to make it, other-name.tex would
    // have followed it and still hold "old".
    EXPECT_EQ(read_file(file + ".Backup"), "old\n");
    EXPECT_EQ(mode_of(file + ".Backup"), 0604u);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"linked.tex", "linked.tex.Backup", "other-name.tex"}));
}

// A hard-linked file is written in place: a shorter text leaves nothing
// of the old one behind it, under either name.
TEST_F(BufferFileTest, ShorterTextSavedInPlaceLeavesNoOldTail) {
    buf_backupcopies = -1;
    struct Case {
        // In the first case 4 bytes are replaced by the 2 bytes of "n\n". Without cutting the file
        // to its new length, "n\nd\n" would remain.
        std::string old_text, new_text;
    } cases[] = {{"old\n", "n"}, {"first line\nsecond line\nthird\n", "one"}};
    for (const Case& c : cases) {
        std::string file = path("linked.tex");
        std::string other = path("other-name.tex");
        ASSERT_TRUE(write_file(file, c.old_text));
        ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
        TextBuffer* b = buf_load(file.c_str());
        set_text(b, c.new_text);
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        EXPECT_EQ(read_file(file), c.new_text + "\n") << c.old_text;
        EXPECT_EQ(read_file(other), c.new_text + "\n") << c.old_text;
        buf_kill(b);
        // Both names have to go, because link() fails when the second name already exists.
        unlink(file.c_str());
        unlink(other.c_str());
    }
}

// A user who may write the file but not give it away: the file is written
// in place, so it keeps its owner.
TEST_F(BufferFileTest, FileOfAnotherOwnerKeepsItsOwner) {
    std::string file = path("shared.tex");
    ASSERT_TRUE(write_file(file, "old\n"));
    // Everyone may write the file, but its owner remains the user who runs the test.
    chmod(file.c_str(), 0666);
    int result = as_nobody([&] {
        buf_backupcopies = -1;
        TextBuffer* b = buf_load(file.c_str());
        set_text(b, "new");
        return buf_save(b, 1, 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The file was created by root, so this check also expects the test itself to run as root.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(read_file(file), "new\n");
    // The list also shows that no helper file was left in the folder.
    EXPECT_EQ(files(), std::vector<std::string>{"shared.tex"});
}

TEST_F(BufferFileTest, SymlinkTargetIsUpdatedAndTheLinkStays) {
    buf_backupcopies = 1;
    mkdir(path("real").c_str(), 0755);
    std::string target = path("real/target.tex");
    std::string link_name = path("link.tex");
    ASSERT_TRUE(write_file(target, "old\n"));
    chmod(target.c_str(), 0600);
    // The link holds a relative path, which the system resolves from the link's own folder. The
    // check below wants this very text back.
    ASSERT_EQ(symlink("real/target.tex", link_name.c_str()), 0);
    TextBuffer* b = buf_load(link_name.c_str());
    // The buffer keeps the name it was opened by, not the one the link leads to.
    EXPECT_EQ(std::string(b->name), link_name);
    set_text(b, "new");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    char buffer[256] = {};
    // readlink does not end its result with a zero byte. The zero-filled array, with one byte held
    // back from the call, does that.
    ASSERT_GT(readlink(link_name.c_str(), buffer, sizeof buffer - 1), 0);
    EXPECT_STREQ(buffer, "real/target.tex");
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(mode_of(target), 0600u);
    // The backup stands beside the link and is named after it, but holds the old text of the
    // target.
    EXPECT_EQ(read_file(link_name + ".Backup"), "old\n");
}

// File names hold at most 255 bytes: the dated backup needs 24 more, the
// single one 7, the twin 9.
TEST_F(BufferFileTest, SaveIsRefusedWhenTheBackupNameCannotBeFormed) {
    // A save needs room for the backup's name and for the twin's. 240 + 24 = 264 is too long, 240
    // + 7 = 247 fits. 250 + 7 = 257 is too long, and without backups 250 + 9 = 259 still is,
    // because of the twin. 244 + 9 = 253 fits.
    struct Case {
        size_t base_length;
        int copies;
        bool saved;
    } cases[] = {
        {240, 1000, false}, {240, 1, true}, {250, 1, false}, {250, -1, false}, {244, -1, true},
    };
    for (const Case& c : cases) {
        // The length includes the 4 bytes of ".tex".
        std::string file = path(std::string(c.base_length - 4, 'n') + ".tex");
        ASSERT_TRUE(write_file(file, "old\n"));
        buf_backupcopies = c.copies;
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr);
        set_text(b, "new");
        std::string what = std::to_string(c.base_length) + " / " + std::to_string(c.copies);
        if (c.saved) {
            EXPECT_EQ(buf_save(b, 1, 0), 0) << what;
            EXPECT_EQ(read_file(file), "new\n") << what;
        } else {
            EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess) << what;
            // After a refusal the text must still count as unsaved, and the folder must hold
            // nothing but the untouched file.
            EXPECT_TRUE(b->flags & BUF_MODIFIED) << what;
            EXPECT_EQ(read_file(file), "old\n") << what;
            EXPECT_EQ(files().size(), 1u) << what;
        }
        buf_kill(b);
        // Clears the folder so that the file count of the next case starts from nothing.
        std::system(("rm -f '" + dir_ + "'/*").c_str());
    }
}

// A twin carries the modification time of the file version its text was
// made from. Written by hand, a twin would carry the time of its own
// writing, which is the file's only when both writes fall in one tick of
// the file system's clock: each case sets the time it means.
void stamp_twin(const std::string& twin, const std::string& file, time_t seconds_older) {
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Taking off whole seconds leaves the nanoseconds alone, so 0 gives the twin exactly the
    // file's stamp.
    st.st_mtim.tv_sec -= seconds_older;
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, twin.c_str(), times, 0), 0);
}

// An accepted twin stays the buffer's text through a reload; the save
// writes it over the file when the twin was made from the file as it is,
// and asks first when the file was written after the twin was made.
TEST_F(BufferFileTest, AcceptedTwinIsKeptThroughReloadAndReplacedBySave) {
    buf_backupcopies = 1;
    struct Case {
        const char* what;
        time_t twin_older;  // seconds the twin's version is older than the file
        bool saved;
    } cases[] = {
        {"made from the file as it is", 0, true},
        {"made from an older version", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = path("paper.tex");
        std::string twin = file + "-AutoSave";
        ASSERT_TRUE(write_file(file, "old text\n"));
        ASSERT_TRUE(write_file(twin, "recovered text\n"));
        // Comes after both writes, since each write sets a new modification time.
        stamp_twin(twin, file, c.twin_older);
        asked_boxes().clear();
        // The answer 1 accepts the recovered text. It has to be queued before the load, because
        // the box opens during it.
        box_answers().push_back(1);
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_TRUE(asked("AutoRecovery Save"));
        EXPECT_NE(asked_boxes()[0].text.find("the file `" + file + "'"), std::string::npos);
        EXPECT_EQ(text_of(b), "recovered text");
        // The text comes from the twin and is not yet in the file, so the buffer starts out
        // modified.
        EXPECT_TRUE(b->flags & BUF_MODIFIED);
        // File and buffer differ here, but not because another program wrote the file, so the
        // reload must leave the recovered text alone.
        EXPECT_EQ(buf_reloadchanged(), 0);
        EXPECT_EQ(text_of(b), "recovered text");
        if (c.saved) {
            ASSERT_EQ(buf_save(b, 1, 0), 0);
            EXPECT_FALSE(asked("File changed by another program"));
            EXPECT_EQ(read_file(file), "recovered text\n");
            EXPECT_EQ(read_file(file + ".Backup"), "old text\n");
            // The twin is gone: once its text is in the file, the save removes it.
            EXPECT_EQ(files(), (std::vector<std::string>{"paper.tex", "paper.tex.Backup"}));
        } else {
            // The box is closed: nothing is written over the file.
            EXPECT_NE(buf_save(b, 1, 0), 0);
            EXPECT_TRUE(asked("File changed by another program"));
            EXPECT_EQ(read_file(file), "old text\n");
            EXPECT_EQ(read_file(twin), "recovered text\n");
            EXPECT_TRUE(b->flags & BUF_MODIFIED);
        }
        buf_kill(b);
        std::system(("rm -f '" + dir_ + "'/*").c_str());
    }
}

TEST_F(BufferFileTest, DeclinedTwinIsNeverDeleted) {
    std::string file = path("paper.tex");
    std::string twin = file + "-AutoSave";
    ASSERT_TRUE(write_file(file, "old text\n"));
    ASSERT_TRUE(write_file(twin, "recovered text\n"));
    TextBuffer* b = buf_load(file.c_str());  // the box answers no
    EXPECT_TRUE(asked("AutoRecovery Save"));
    EXPECT_EQ(text_of(b), "old text");
    EXPECT_FALSE(b->flags & BUF_MODIFIED);
    set_text(b, "edited");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    // The twin was not taken into the buffer, so its text exists nowhere else. Neither the save
    // nor the kill may remove it, unlike an accepted twin after a save.
    EXPECT_EQ(read_file(twin), "recovered text\n");
    buf_kill(b);
    EXPECT_EQ(read_file(twin), "recovered text\n");
}

TEST_F(BufferFileTest, KillKeepsTheTwinOfAModifiedBuffer) {
    std::string file = path("k.tex");
    ASSERT_TRUE(write_file(file, "old\n"));
    ASSERT_TRUE(write_file(file + "-AutoSave", "work\n"));
    box_answers().push_back(1);
    TextBuffer* b = buf_load(file.c_str());
    // The accepted twin left the buffer modified and nothing was saved, so the twin is the last
    // copy of that work once the buffer is gone.
    buf_kill(b);
    EXPECT_EQ(read_file(file + "-AutoSave"), "work\n");
}

TEST_F(BufferFileTest, FilePastTheLineLimitLoadsReadOnlyAndIsNeverSaved) {
    std::string file = path("huge.tex");
    std::string bytes;
    for (int i = 0; i < BUF_MAX_LINES + 10; ++i) bytes += "l\n";
    ASSERT_TRUE(write_file(file, bytes));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(asked("I can't load entire file"));
    // Part of the file is loaded for reading: at least one line, but no more than a buffer may
    // hold.
    EXPECT_LE(b->lines, BUF_MAX_LINES);
    EXPECT_GT(b->lines, 0);
    EXPECT_TRUE(b->flags & BUF_READONLY);
    // Clearing the flag as a script may does not open the way to the file.
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_EQ(read_file(file), bytes);
}

TEST_F(BufferFileTest, OverlongLineLoadsReadOnly) {
    std::string file = path("long.tex");
    std::string bytes = "start\n" + std::string(LINE_MAX_BYTES + 500, 'q') + "\nend\n";
    ASSERT_TRUE(write_file(file, bytes));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->flags & BUF_READONLY);
    // Marked modified and writable, the buffer looks ready to save. The refusal must rest on the
    // load having been incomplete, or the long line would be cut on disk.
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    EXPECT_EQ(read_file(file), bytes);
}

// The limit is what one line may hold: a line of exactly that many bytes
// is taken whole and saved back as it was; one byte more makes the file
// read-only.
TEST_F(BufferFileTest, LineOfExactlyTheLimitIsTakenWhole) {
    struct Case {
        // The length is that of the text alone. The line end does not count towards the limit, so
        // the CR LF case passes although it takes two more bytes in the file.
        int length;
        const char* lineend;
        bool whole;
    } cases[] = {
        {LINE_MAX_BYTES, "\n", true},
        {LINE_MAX_BYTES, "\r\n", true},
        {LINE_MAX_BYTES, "\r", true},
        {LINE_MAX_BYTES + 1, "\n", false},
    };
    for (const Case& c : cases) {
        std::string file = path("limit.tex");
        std::string line(static_cast<size_t>(c.length), 'q');
        ASSERT_TRUE(write_file(file, std::string("start") + c.lineend + line + c.lineend + "end" + c.lineend));
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr);
        // The negation turns the masked flag into a bool that can be compared with the expected
        // one.
        EXPECT_EQ(!(b->flags & BUF_READONLY), c.whole) << c.length << " bytes";
        EXPECT_EQ(has_message("WARNING: File not loaded whole"), !c.whole) << c.length << " bytes";
        if (c.whole) {
            ASSERT_EQ(b->lines, 3);
            EXPECT_EQ(buf_line(b, 1)->length, c.length);
            // The edit is on the last line, so the save has to write the full-length line back
            // unchanged.
            insert(b, 2, 3, "!");
            ASSERT_EQ(buf_save(b, 1, 0), 0);
            EXPECT_EQ(read_file(file), std::string("start") + c.lineend + line + c.lineend + "end!" + c.lineend);
        }
        buf_kill(b);
        // A warning kept from one case would be found by the check in the next.
        captured_messages().clear();
    }
}

// /proc/self/mem is a regular file whose first read fails with EIO.
TEST_F(BufferFileTest, ReadErrorLoadsReadOnly) {
    TextBuffer* b = buf_load("/proc/self/mem");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(asked("I can't load entire file"));
    // An assertion that ends the test on failure, because the save below would otherwise be aimed
    // at the process's own memory.
    ASSERT_TRUE(b->flags & BUF_READONLY);
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
}

TEST_F(BufferFileTest, SaveAllSavesModifiedBuffersWithFiles) {
    ASSERT_TRUE(write_file(path("1.tex"), "one\n"));
    ASSERT_TRUE(write_file(path("2.tex"), "two\n"));
    ASSERT_TRUE(write_file(path("3.tex"), "three\n"));
    TextBuffer* one = buf_load(path("1.tex").c_str());
    TextBuffer* two = buf_load(path("2.tex").c_str());
    buf_load(path("3.tex").c_str());
    TextBuffer* scratch = buf_load("*scratch*");
    insert(one, 0, 0, "1");
    insert(two, 0, 0, "2");
    insert(scratch, 0, 0, "s");
    // Four buffers are loaded and two are written: 3.tex was not changed, and the scratch buffer
    // was changed but has no file.
    EXPECT_EQ(buf_saveall(1, 0), 2);
    EXPECT_EQ(read_file(path("1.tex")), "1one\n");
    EXPECT_EQ(read_file(path("2.tex")), "2two\n");
    // The first call cleared the modified flags, and the scratch buffer still does not count.
    EXPECT_EQ(buf_saveall(1, 0), 0);
}

TEST_F(BufferFileTest, InsertFile) {
    ASSERT_TRUE(write_file(path("part.tex"), "B\nC"));
    TextBuffer* b = make_with("A|D");
    int line;
    short column;
    ASSERT_EQ(buf_insertfile(b, 0, 2, path("part.tex").c_str(), &line, &column), 0);
    EXPECT_EQ(text_of(b), "A|B\nCD");
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(buf_insertfile(b, 0, 0, path("none.tex").c_str(), &line, &column),
              PSE_undefinedfilename);
    // A missing file and a folder give different errors, and neither may change the text.
    EXPECT_EQ(buf_insertfile(b, 0, 0, dir_.c_str(), &line, &column), PSE_invalidaccess);
    EXPECT_EQ(text_of(b), "A|B\nCD");
}

TEST_F(BufferFileTest, RenameRefusesTakenNamesAndBacksUpTheNewFile) {
    ASSERT_TRUE(write_file(path("a.tex"), "a\n"));
    ASSERT_TRUE(write_file(path("b.tex"), "b\n"));
    TextBuffer* a = buf_load(path("a.tex").c_str());
    TextBuffer* b = buf_load(path("b.tex").c_str());
    buf_load("*other*");
    // The name belongs to another loaded buffer. Besides the error, that buffer comes to the
    // front, where the scratch buffer was before.
    EXPECT_EQ(buf_rename(b, path("a.tex").c_str()), PSE_ioerror);
    EXPECT_EQ(buf_first, a);
    // A buffer's own name counts as taken too.
    EXPECT_EQ(buf_rename(a, path("a.tex").c_str()), PSE_ioerror);
    ASSERT_TRUE(write_file(path("c.tex"), "existing c\n"));
    // The file c.tex exists on disk but no buffer holds it, so the name may be used. The rename
    // itself does not write to it.
    ASSERT_EQ(buf_rename(a, path("c.tex").c_str()), 0);
    EXPECT_EQ(std::string(a->name), path("c.tex"));
    a->flags |= BUF_MODIFIED;
    buf_backupcopies = 1;
    ASSERT_EQ(buf_save(a, 1, 0), 0);
    EXPECT_EQ(read_file(path("c.tex")), "a\n");
    // The backup is taken from the file under the new name, whose text the save is about to
    // replace.
    EXPECT_EQ(read_file(path("c.tex.Backup")), "existing c\n");
    // The old file stays on disk: the rename changes the buffer's name and does not move the file.
    EXPECT_EQ(read_file(path("a.tex")), "a\n");
}

}  // namespace
