// Recovery copies while several programs edit one file: each program has
// its own copy, and a copy whose writer still runs is its live work, not
// what a crash left, so it is neither offered nor written over.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/tests/file_fixture.h"

namespace {

class TwinTest : public FileTest {
protected:
    void TearDown() override {
        buf_settwinsuffix("-AutoSave");
        FileTest::TearDown();
    }
};

TEST_F(TwinTest, EachProgramKeepsItsOwnCopy) {
    const std::string file = path("paper.tex");
    ASSERT_TRUE(write_file(file, "saved\n"));
    ASSERT_TRUE(write_file(file + "-AutoSave", "the word processor's work\n"));
    buf_settwinsuffix("-Marlet-AutoSave");
    TextBuffer* b = buf_load(file.c_str());
    EXPECT_FALSE(asked("AutoRecovery Save")) << "another program's copy is not this one's to offer";
    set_text(b, "the editor's work");
    ASSERT_EQ(buf_writeautosave(b), 1);
    EXPECT_EQ(read_file(file + "-Marlet-AutoSave"), "the editor's work\n");
    EXPECT_EQ(read_file(file + "-AutoSave"), "the word processor's work\n");
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_FALSE(buf_pathexists(file + "-Marlet-AutoSave"));
    EXPECT_EQ(read_file(file + "-AutoSave"), "the word processor's work\n");
}

// A second program of the same kind (a second instance) on the same file.
TEST_F(TwinTest, ACopyWhoseWriterRunsIsNeitherOfferedNorReplaced) {
    const std::string file = path("paper.tex");
    const std::string twin = file + "-AutoSave";
    ASSERT_TRUE(write_file(file, "saved\n"));
    int written[2], finish[2];
    ASSERT_EQ(pipe(written), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t writer = fork();
    if (writer == 0) {
        TextBuffer* mine = buf_load(file.c_str());
        set_text(mine, "the running program's work");
        char done = buf_writeautosave(mine) == 1 ? 'y' : 'n';
        if (write(written[1], &done, 1) != 1) _exit(1);
        char never;
        (void)!read(finish[0], &never, 1);
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(written[0], &done, 1), 1);
    ASSERT_EQ(done, 'y');

    box_answers().push_back(1);
    TextBuffer* b = buf_load(file.c_str());
    EXPECT_FALSE(asked("AutoRecovery Save"));
    EXPECT_EQ(text_of(b), "saved");
    set_text(b, "this program's work");
    EXPECT_EQ(buf_writeautosave(b), 0);
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_EQ(read_file(twin), "the running program's work\n") << "the live copy stays as its writer left it";
    buf_kill(b);

    // Once its writer is gone (killed), the copy is what a crash left.
    kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    box_answers().clear();
    box_answers().push_back(1);
    b = buf_load(file.c_str());
    EXPECT_TRUE(asked("AutoRecovery Save"));
    EXPECT_EQ(text_of(b), "the running program's work");
    for (int fd : {written[0], written[1], finish[0], finish[1]}) close(fd);
}

}  // namespace
