// The file gate's own calls, as the program uses them for what it does
// with a document's names: refusing before anything started, the cache
// folder's reach, both names of a rename.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filter_test_support.h"
#include "ps/errors.h"
#include "ps/file_gate.h"
#include "ps/safe_mode.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program may ask the gate before its interpreter starts (a viewer
// looking at a DVI file's specials): the refusal must not read as success.
// CTest runs each case in a process of its own, so here nothing of the
// interpreter has started.
TEST(FileGateBeforeStart, RefusesOutsideTheDocumentsReach) {
    EXPECT_NE(PSE_invalidfileaccess, 0);
    EXPECT_NE(PS_DocumentFileGate("/etc/passwd", PSFileUse::read), 0);
    EXPECT_NE(PS_DocumentFileGate(testing::TempDir() + "gate-before-start", PSFileUse::write), 0);
    EXPECT_FALSE(PS_DocumentFileReadable("/etc/passwd"));
}

class FileGate : public pstest::Streams {};

// The cache use reaches the files directly in a cache folder and nothing
// else: not a link there (it would lead the program's own writes and
// deletions anywhere), not a folder there, nothing below one.
TEST_F(FileGate, TheCacheUseReachesOnlyPlainFilesDirectlyInTheCacheFolder) {
    const std::string root = pstest::TempFolder("gate-cache");
    const std::string cache = root + "/cache", outside = root + "/home";
    fs::create_directories(cache + "/folder");
    fs::create_directories(outside);
    std::ofstream(cache + "/entry.png") << "image";
    std::ofstream(cache + "/folder/below.png") << "image";
    std::ofstream(outside + "/.bashrc") << "kept";
    fs::create_symlink(outside + "/.bashrc", cache + "/link.png");
    fs::create_directory_symlink(outside, cache + "/folder-link");
    PS_FileGateAddCacheFolder(cache);
    const struct {
        std::string path;
        bool reached;
    } cases[] = {
        {cache, true},
        {cache + "/entry.png", true},
        {cache + "/new.png", true},
        {cache + "/link.png", false},
        {cache + "/folder", false},
        {cache + "/folder-link", false},
        {cache + "/folder/below.png", false},
        {cache + "/folder-link/.bashrc", false},
        {cache + "/../home/.bashrc", false},
        {outside + "/.bashrc", false},
    };
    const int scope = PS_BeginDocument();
    for (const auto& c : cases) EXPECT_EQ(PS_FileGate(c.path, PSFileUse::cache) == 0, c.reached) << c.path;
    EXPECT_NE(PS_GatedRemove(cache + "/link.png", PSFileUse::cache), 0);
    EXPECT_EQ(errno, EACCES);
    PS_EndDocument(scope);
    EXPECT_TRUE(fs::is_symlink(cache + "/link.png"));
    EXPECT_EQ(Contents(outside + "/.bashrc"), "kept");
}

// A rename is gated at both ends: a file content may move away cannot be
// moved over a file outside the scratch folder.
TEST_F(FileGate, ARenameIsRefusedWhenItsTargetLiesOutside) {
    const std::string root = pstest::TempFolder("gate-rename");
    std::ofstream(root + "/.bashrc") << "kept";
    PS_SafeSetDocumentFolder(root);
    const int scope = PS_BeginDocument();
    const std::string scratch = PS_SafeScratchFolder();
    ASSERT_FALSE(scratch.empty());
    std::ofstream(scratch + "/made") << "owned";
    std::ofstream(scratch + "/other") << "owned";
    EXPECT_NE(PS_GatedRename(scratch + "/made", root + "/.bashrc"), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(PS_GatedRename(scratch + "/other", scratch + "/moved"), 0);
    EXPECT_TRUE(fs::exists(scratch + "/made"));
    EXPECT_TRUE(fs::exists(scratch + "/moved"));
    PS_EndDocument(scope);
    PS_SafeSetDocumentFolder("");
    EXPECT_EQ(Contents(root + "/.bashrc"), "kept");
}

}  // namespace
