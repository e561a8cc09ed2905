#include "platform/durable_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using pellix::platform::DurableFile;
using pellix::platform::durable_write_file;

class DurableWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("durable-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.insert(entry.path().filename().string());
        return found;
    }

    static std::string text_of(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(DurableWriteTest, ReplacesTheFileWholeWithTheGivenModeAndLeavesNothingElse) {
    std::ofstream(path("doc.bib")) << "old text";
    ASSERT_TRUE(durable_write_file(path("doc.bib"), "new text", 0640, ".test-"));
    EXPECT_EQ(text_of(path("doc.bib")), "new text");
    struct stat info;
    ASSERT_EQ(stat(path("doc.bib").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"doc.bib"});
}

// The temporary could not take the target's name (a folder stands there):
// nothing is replaced and no temporary is left.
TEST_F(DurableWriteTest, AFailedCommitLeavesTheTargetAndNoTemporary) {
    fs::create_directories(folder_ / "doc.pdf" / "inside");
    errno = 0;
    EXPECT_FALSE(durable_write_file(path("doc.pdf"), "bytes", 0644, ".test-"));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(names(), std::set<std::string>{"doc.pdf"});
    EXPECT_TRUE(fs::is_directory(folder_ / "doc.pdf" / "inside"));
}

TEST_F(DurableWriteTest, AFileNeverCommittedIsRemovedAndTheOldOneStays) {
    std::ofstream(path("page.svg")) << "kept";
    {
        DurableFile file;
        ASSERT_TRUE(file.Open(path("page.svg"), ".test-", 0644));
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(names(), std::set<std::string>{"page.svg"});
    EXPECT_EQ(text_of(path("page.svg")), "kept");
}

// A save that asks the user to retry a failed rename gives its own step.
TEST_F(DurableWriteTest, TheCallersRenameStepPutsTheFileInPlace) {
    DurableFile file;
    ASSERT_TRUE(file.Open(path("notes.tex"), ".test-", 0600));
    ASSERT_TRUE(file.Write("text", 4));
    int steps = 0;
    EXPECT_TRUE(file.Commit([&](const std::string& from, const std::string& to) {
        ++steps;
        return rename(from.c_str(), to.c_str()) == 0;
    }));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(text_of(path("notes.tex")), "text");
    EXPECT_EQ(names(), std::set<std::string>{"notes.tex"});
}

// What a writer killed before its commit left goes with the next write
// of the same kind in that folder.
TEST_F(DurableWriteTest, AKilledWritersTemporaryGoesWithTheNextWrite) {
    const pid_t child = fork();
    if (child == 0) {
        DurableFile file;
        file.Open(path("doc.dvi"), ".test-", 0644);
        file.Write("partial", 7);
        _exit(0);  // no destructor: as if killed
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(names().size(), 1u);
    ASSERT_TRUE(durable_write_file(path("doc.dvi"), "whole", 0644, ".test-"));
    EXPECT_EQ(names(), std::set<std::string>{"doc.dvi"});
}

// The file reaches the disk before it takes the target's name, and the
// folder after, so that a power cut leaves the old file or the new one,
// never an empty one or none. Seen through strace: this test runs itself
// again as the writer.
TEST_F(DurableWriteTest, TheFileIsSyncedBeforeItsMoveAndTheFolderAfter) {
    if (const char* target = std::getenv("PELLIX_TRACED_DURABLE_TARGET")) {
        ASSERT_TRUE(durable_write_file(target, "new text", 0644, ".test-"));
        return;
    }
    auto probe = pellix::platform::run_command({"strace", "-o", "/dev/null", "true"});
    if (probe.exit_code != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.output;
    std::ofstream(path("doc.bib")) << "old text";
    const std::string log = path("strace.log");
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.extra_env = {"PELLIX_TRACED_DURABLE_TARGET=" + path("doc.bib"), "ASAN_OPTIONS=detect_leaks=0"};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto run = pellix::platform::run_command(
        {"strace", "-f", "-y", "-e", "trace=fsync,rename,renameat,renameat2", "-o", log, self,
         "--gtest_filter=DurableWriteTest.TheFileIsSyncedBeforeItsMoveAndTheFolderAfter"},
        std::chrono::minutes(2), options);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(text_of(path("doc.bib")), "new text");

    // The calls in order: 's' and the synced path, 'r' and the name moved to.
    std::ifstream in(log);
    const std::regex fsync_call(R"re(fsync\(\d+<([^>]*)>\)\s+= 0)re");
    const std::regex rename_call(R"re(rename(?:at2?)?\(.*"([^"]*)".*\s= 0)re");
    std::vector<std::pair<char, std::string>> calls;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, fsync_call))
            calls.emplace_back('s', fs::path(m[1].str()).filename().string());
        else if (std::regex_search(line, m, rename_call))
            calls.emplace_back('r', fs::path(m[1].str()).filename().string());
    }
    const std::string folder = folder_.filename().string();
    auto move = std::find(calls.begin(), calls.end(), std::pair<char, std::string>{'r', "doc.bib"});
    ASSERT_NE(move, calls.end()) << text_of(log);
    EXPECT_NE(std::find_if(calls.begin(), move,
                           [](const auto& call) { return call.first == 's' && call.second.starts_with(".test-"); }),
              move)
        << "the file was not synced before its move\n"
        << text_of(log);
    EXPECT_NE(std::find(move, calls.end(), std::pair<char, std::string>{'s', folder}), calls.end())
        << "the folder was not synced after the move\n"
        << text_of(log);
}

}  // namespace
