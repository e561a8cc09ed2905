#include "platform/derived_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using pellix::platform::derived_write_file;
using pellix::platform::read_regular_file;

class DerivedWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("derived-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "doc");
        std::ofstream(path("bashrc")) << "the user's own lines\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string text_of(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Only the names given stay in the document's folder: no temporary.
    size_t entries() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_ / "doc")) ++count;
        return count;
    }

    fs::path folder_;
};

// A folder as an archive carries it: the name the program writes is a link
// to a file of the user's, or to one not there yet. The write is refused,
// the link and what it leads to stay, and nothing is left beside them.
TEST_F(DerivedWriteTest, ANameThatIsALinkIsRefusedAndNothingItLeadsToChanges) {
    fs::create_symlink(path("bashrc"), path("doc/paper.aux"));
    fs::create_symlink(path("profile"), path("doc/paper.bbl"));
    for (const char* name : {"doc/paper.aux", "doc/paper.bbl"}) {
        errno = 0;
        EXPECT_FALSE(derived_write_file(path(name), "echo owned >> ~/.bashrc\n", ".tool-")) << name;
        EXPECT_EQ(errno, ELOOP) << name;
        EXPECT_TRUE(fs::is_symlink(path(name))) << name;
    }
    EXPECT_EQ(text_of(path("bashrc")), "the user's own lines\n");
    EXPECT_FALSE(fs::exists(path("profile")));
    EXPECT_EQ(entries(), 2u);
}

// A hard link to the user's file is replaced by a new file of the name:
// the other name keeps its text. A regular file gets the new text whole
// and keeps its mode; a new name is made.
TEST_F(DerivedWriteTest, TheNameIsReplacedNeverWrittenInto) {
    fs::create_hard_link(path("bashrc"), path("doc/paper.idx"));
    std::ofstream(path("doc/paper.ind")) << "old index";
    fs::permissions(path("doc/paper.ind"), fs::perms(0640));
    ASSERT_TRUE(derived_write_file(path("doc/paper.idx"), "\\indexentry{a}{1}\n", ".tool-"));
    ASSERT_TRUE(derived_write_file(path("doc/paper.ind"), "new index", ".tool-"));
    ASSERT_TRUE(derived_write_file(path("doc/paper.bbl"), "made", ".tool-"));
    EXPECT_EQ(text_of(path("bashrc")), "the user's own lines\n");
    EXPECT_EQ(text_of(path("doc/paper.idx")), "\\indexentry{a}{1}\n");
    EXPECT_EQ(text_of(path("doc/paper.ind")), "new index");
    EXPECT_EQ(fs::status(path("doc/paper.ind")).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(text_of(path("doc/paper.bbl")), "made");
    EXPECT_EQ(entries(), 3u);
}

TEST_F(DerivedWriteTest, AFolderOrAFifoUnderTheNameIsRefused) {
    fs::create_directory(path("doc/paper.aux"));
    ASSERT_EQ(mkfifo(path("doc/paper.idx").c_str(), 0600), 0);
    for (const char* name : {"doc/paper.aux", "doc/paper.idx"}) {
        errno = 0;
        EXPECT_FALSE(derived_write_file(path(name), "x", ".tool-")) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    EXPECT_EQ(entries(), 2u);
}

// What a tool is handed is read from the name itself: a link in the
// document's folder reads nothing, and a FIFO never blocks the read.
TEST_F(DerivedWriteTest, ReadingAHandedFileRefusesLinksAndWhatIsNoRegularFile) {
    std::ofstream(path("doc/paper.aux")) << "\\bibdata{refs}\n";
    fs::create_symlink(path("bashrc"), path("doc/paper.idx"));
    ASSERT_EQ(mkfifo(path("doc/paper.bbl").c_str(), 0600), 0);
    std::string bytes;
    ASSERT_TRUE(read_regular_file(path("doc/paper.aux"), &bytes));
    EXPECT_EQ(bytes, "\\bibdata{refs}\n");
    EXPECT_FALSE(read_regular_file(path("doc/paper.idx"), &bytes));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(read_regular_file(path("doc/paper.bbl"), &bytes));
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
