// Saves that fail or are cut short must never cost the user text: the
// file stays whole (old or new), the buffer stays modified, nothing is
// left behind, and the next save works.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "editor/tests/file_fixture.h"

namespace {

// The write hook: writes pass until the budget is spent, then one write
// fails with the chosen error (a full disk, an I/O error) and later ones
// pass again, as space freed elsewhere would.
int64_t write_budget = 0;
int write_error = ENOSPC;
bool failed_once = false;

ssize_t failing_write(int fd, const void* bytes, size_t count) {
    if (!failed_once && write_budget <= 0) {
        failed_once = true;
        errno = write_error;
        return -1;
    }
    size_t n = failed_once ? count : std::min<size_t>(count, static_cast<size_t>(write_budget));
    write_budget -= static_cast<int64_t>(n);
    return write(fd, bytes, n);
}

// Kills the process once the budget is spent, as a crash or power cut
// in the middle of a save would.
ssize_t dying_write(int fd, const void* bytes, size_t count) {
    if (write_budget <= 0) kill(getpid(), SIGKILL);
    size_t n = std::min<size_t>(count, static_cast<size_t>(write_budget));
    write_budget -= static_cast<int64_t>(n);
    return write(fd, bytes, n);
}

std::string numbered_text(const char* word, int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += std::string(word) + " " + std::to_string(i) + "\n";
    return out;
}

using SaveFaultTest = FileTest;

TEST_F(SaveFaultTest, FailedWriteKeepsTheFileAndTheModifiedBuffer) {
    struct Case {
        const char* what;
        int copies;
        int64_t budget;  // negative: that much after the size of the old text
        int error;
        bool hard_link;
        const char* cause;  // as the box names it
    } cases[] = {
        {"disk full at once", -1, 0, ENOSPC, false, "disk full"},
        {"I/O error halfway", -1, 200000, EIO, false, "Input/output error"},
        {"disk full while making the backup", 1, 1000, ENOSPC, false, "disk full"},
        // The copy of the old text is made first; the failure hits the
        // new text written over the file, which is then put back.
        {"disk full writing a hard-linked file in place", -1, -100000, ENOSPC, true, "disk full"},
    };
    std::string old_text = numbered_text("old", 40000);
    for (const Case& c : cases) {
        std::string file = path("paper.tex");
        ASSERT_TRUE(write_file(file, old_text));
        if (c.hard_link) {
            ASSERT_EQ(link(file.c_str(), path("alias.tex").c_str()), 0);
        }
        std::vector<std::string> before = files();
        buf_backupcopies = c.copies;
        TextBuffer* b = buf_load(file.c_str());
        std::string new_text = numbered_text("new", 50000);
        set_text(b, new_text.substr(0, new_text.size() - 1));
        write_budget = c.budget >= 0 ? c.budget : static_cast<int64_t>(old_text.size()) - c.budget;
        write_error = c.error;
        failed_once = false;
        asked_boxes().clear();
        buf_SetFileWriteHook(failing_write);
        EXPECT_NE(buf_save(b, 1, 0), 0) << c.what;
        EXPECT_TRUE(failed_once) << c.what;
        EXPECT_TRUE(b->flags & BUF_MODIFIED) << c.what;
        EXPECT_TRUE(read_file(file) == old_text) << c.what;
        if (c.hard_link) {
            EXPECT_TRUE(read_file(path("alias.tex")) == old_text) << c.what;
        }
        EXPECT_EQ(files(), before) << c.what;
        EXPECT_TRUE(has_message("ERROR: ")) << c.what;
        // The user who asked for the save is told, with the reason.
        ASSERT_EQ(asked_boxes().size(), 1u) << c.what;
        EXPECT_EQ(asked_boxes()[0].caption, "I can't save the file") << c.what;
        EXPECT_NE(asked_boxes()[0].text.find(c.cause), std::string::npos) << asked_boxes()[0].text;
        // With room again, the same save goes through.
        buf_SetFileWriteHook(nullptr);
        EXPECT_EQ(buf_save(b, 1, 0), 0) << c.what;
        EXPECT_TRUE(read_file(file) == new_text) << c.what;
        if (c.copies >= 0) {
            EXPECT_TRUE(read_file(file + ".Backup") == old_text) << c.what;
        }
        buf_kill(b);
        std::system(("rm -f '" + dir_ + "'/*").c_str());
    }
}

ssize_t full_disk(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// The saves nobody asked for (the timer's, a switch to another program)
// tell a failure once, not every minute, until a save of the buffer works
// again; a save the user asks for tells it each time.
TEST_F(SaveFaultTest, AFailureOfSavesNobodyAskedForIsToldOnceUntilASaveWorks) {
    const std::string file = path("paper.tex");
    ASSERT_TRUE(write_file(file, "old\n"));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    set_text(b, "new");
    auto boxes = [] { return std::count_if(asked_boxes().begin(), asked_boxes().end(), [](const AskedBox& box) {
                          return box.caption == "I can't save the file";
                      }); };
    buf_SetFileWriteHook(full_disk);
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_EQ(boxes(), 1);
    EXPECT_NE(buf_save(b, 1, 0), 0);
    EXPECT_EQ(boxes(), 2);
    buf_SetFileWriteHook(nullptr);
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    set_text(b, "newer");
    buf_SetFileWriteHook(full_disk);
    EXPECT_EQ(buf_saveall(1, 0), 0);
    EXPECT_EQ(boxes(), 3);
    EXPECT_EQ(read_file(file), "new\n");
}

TEST_F(SaveFaultTest, ReadOnlyFolderRefusesTheSaveAndKeepsTheFile) {
    std::string folder = path("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string file = folder + "/paper.tex";
    ASSERT_TRUE(write_file(file, "old\n"));
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    for (int copies : {-1, 1}) {
        int result = as_nobody([&] {
            buf_SetMessageBox(nullptr);
            buf_backupcopies = copies;
            TextBuffer* b = buf_load(file.c_str());
            if (!b || (b->flags & BUF_READONLY)) return 1;
            set_text(b, "new");
            if (buf_save(b, 1, 0) != PSE_invalidaccess) return 2;
            return b->flags & BUF_MODIFIED ? 0 : 3;
        });
        EXPECT_EQ(result, 0) << copies;
        EXPECT_EQ(read_file(file), "old\n");
    }
    std::vector<std::string> left;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                left.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(left, std::vector<std::string>{"paper.tex"});
}

// The process dies after some bytes of the save were written, in the
// backup or in the new file: the file is always the old or the new text,
// never a mixture or a stump.
TEST_F(SaveFaultTest, KillDuringSaveLeavesOldOrNewFileWhole) {
    std::string old_text = numbered_text("old", 60000);
    std::string new_text = numbered_text("new text", 70000);
    std::string file = path("paper.tex");
    for (int64_t budget : {int64_t{0}, int64_t{1}, int64_t{65536}, int64_t{700000},
                           int64_t{1000000}, int64_t{1500000}, int64_t{1} << 40}) {
        ASSERT_TRUE(write_file(file, old_text));
        pid_t pid = fork();
        if (pid == 0) {
            buf_SetMessageBox(nullptr);
            buf_backupcopies = 1;
            TextBuffer* b = buf_load(file.c_str());
            set_text(b, new_text.substr(0, new_text.size() - 1));
            write_budget = budget;
            buf_SetFileWriteHook(dying_write);
            _exit(buf_save(b, 1, 0) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::string now = read_file(file);
        bool killed = WIFSIGNALED(status);
        EXPECT_TRUE(now == old_text || now == new_text)
            << "budget " << budget << ": " << now.size() << " bytes";
        if (!killed) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(now == new_text);
        }
        std::system(("rm -f '" + dir_ + "'/* '" + dir_ + "'/.pellix-*").c_str());
    }
}

}  // namespace

namespace {

bool is_leftover(const std::string& name) { return name.rfind(".pellix-", 0) == 0; }

// A process id that no process has: a child that has ended and been reaped.
pid_t dead_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(SaveFaultTest, NextLoadRemovesTheTemporariesOfProcessesThatAreGone) {
    std::string file = path("paper.tex");
    ASSERT_TRUE(write_file(file, "text\n"));
    const std::string dead = ".pellix-" + std::to_string(dead_pid()) + "-a1B2c3";
    const std::string alive = ".pellix-" + std::to_string(getppid()) + "-a1B2c3";
    for (const std::string& name : {dead, alive, std::string(".pellix-Ab12Cd"), std::string("notes.txt")})
        ASSERT_TRUE(write_file(path(name), "stump"));
    ASSERT_NE(buf_load(file.c_str()), nullptr);
    std::vector<std::string> expected = {alive, ".pellix-Ab12Cd", "notes.txt", "paper.tex"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
}

// A process killed while it writes a hard-linked file in place leaves a
// mixed file and the old text in its keep copy: the next load offers the
// old text, and once it is saved nothing hidden is left.
TEST_F(SaveFaultTest, KilledInPlaceSaveOffersTheOldTextOnTheNextLoad) {
    std::string old_text = numbered_text("old", 60000);
    std::string new_text = numbered_text("new text", 70000);
    std::string file = path("paper.tex");
    ASSERT_TRUE(write_file(file, old_text));
    ASSERT_EQ(link(file.c_str(), path("alias.tex").c_str()), 0);
    pid_t pid = fork();
    if (pid == 0) {
        buf_SetMessageBox(nullptr);
        buf_backupcopies = -1;
        TextBuffer* b = buf_load(file.c_str());
        set_text(b, new_text.substr(0, new_text.size() - 1));
        // The old text is copied whole, then the new one dies halfway.
        write_budget = static_cast<int64_t>(old_text.size()) + 300000;
        buf_SetFileWriteHook(dying_write);
        _exit(buf_save(b, 1, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(read_file(file), old_text);

    box_answers() = {1};
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(asked("Interrupted Save"));
    EXPECT_EQ(text_of(b) + "\n", old_text);
    EXPECT_TRUE(b->flags & BUF_MODIFIED);
    buf_backupcopies = -1;
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(file), old_text);
    EXPECT_EQ(read_file(path("alias.tex")), old_text);
    std::vector<std::string> left = files();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), is_leftover), 0) << left.size();
}

TEST_F(SaveFaultTest, DeclinedOldTextStaysForALaterLoad) {
    std::string file = path("paper.tex");
    ASSERT_TRUE(write_file(file, "mixed\n"));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const std::string keep = ".pellix-" + std::to_string(dead_pid()) + "-keep-" + std::to_string(st.st_ino);
    ASSERT_TRUE(write_file(path(keep), "old\n"));
    // A keep copy of another file is not offered for this one.
    const std::string other = ".pellix-" + std::to_string(dead_pid()) + "-keep-" + std::to_string(st.st_ino + 1);
    ASSERT_TRUE(write_file(path(other), "other\n"));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(asked_boxes().size(), 1u);
    EXPECT_EQ(text_of(b), "mixed");
    EXPECT_TRUE(has_message("WARNING: The old text of an interrupted save is kept in: "));
    touch(b);
    buf_backupcopies = -1;
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(path(keep)), "old\n");
    EXPECT_EQ(read_file(path(other)), "other\n");
}

}  // namespace
