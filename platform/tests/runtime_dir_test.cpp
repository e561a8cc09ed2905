/*
 * Checks where the runtime folder is placed, that it is private, and which existing folders are
 * refused. The choice follows the environment: PELLIX_RUNTIME_DIR first, then XDG_RUNTIME_DIR,
 * then the user's cache folder. Each case therefore sets or clears those variables before it asks
 * for the folder. A refusal is an empty path together with an error text that names the reason.
 */
#include "platform/runtime_dir.h"
#include "tests/gtest_main/case_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pellix::platform::runtime_dir;
using pellix::platform::runtime_path;

namespace {

// These cases and the named lock's point the runtime folder elsewhere:
// run whole, each case starts with the program's own environment again.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld();

// base_ is a folder under the test root that the cases fill with folders of their own. The
// variables they set are not put back by the fixture.
class RuntimeDir : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "planted";
        fs::create_directories(base_);
    }
    void use(const fs::path& p) { setenv("PELLIX_RUNTIME_DIR", p.c_str(), 1); }
    fs::path base_;
};

TEST_F(RuntimeDir, IsCreatedPrivate) {
    // The folder does not exist yet, so the call has to create it, with mode 0700.
    use(base_ / "fresh");
    std::string error;
    std::string dir = runtime_dir(&error);
    ASSERT_EQ(dir, (base_ / "fresh").string()) << error;
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RuntimeDir, FallsBackToXdgRuntimeDir) {
    // The program's own variable has to go first, since it would win over XDG_RUNTIME_DIR.
    unsetenv("PELLIX_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
    EXPECT_EQ(runtime_dir(), (base_ / "pellix").string());
}

// Without a session runtime folder the folder lies in the user's own
// cache folder, never under a name in /tmp that another user could take.
TEST_F(RuntimeDir, WithoutXdgRuntimeDirLivesInTheUsersCache) {
    unsetenv("PELLIX_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", (base_ / "cache").c_str(), 1);
    std::string error;
    std::string dir = runtime_dir(&error);
    EXPECT_EQ(dir, (base_ / "cache/pellix/runtime").string()) << error;
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // With XDG_CACHE_HOME gone too, the cache folder is .cache under HOME. Several levels are
    // missing there and have to be created.
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", (base_ / "home").c_str(), 1);
    EXPECT_EQ(runtime_dir(&error), (base_ / "home/.cache/pellix/runtime").string()) << error;
}

TEST_F(RuntimeDir, RefusesPlantedFolders) {
    struct Planted {
        const char* name;
        mode_t mode;
        const char* reason;
    };
    // Even read access for the group, as in 0750, is too much: only the owner may have any rights.
    for (Planted p : {Planted{"open", 0777, "mode 0777"}, Planted{"group", 0750, "mode 0750"}}) {
        fs::path dir = base_ / p.name;
        fs::create_directory(dir);
        // create_directory is subject to the umask, so the exact mode is set afterwards.
        chmod(dir.c_str(), p.mode);
        use(dir);
        std::string error;
        EXPECT_EQ(runtime_dir(&error), "") << p.name;
        EXPECT_NE(error.find(p.reason), std::string::npos) << error;
    }

    // The link's target is itself private and owned by the user, so the link alone can be the
    // reason for the refusal.
    fs::create_directory(base_ / "target");
    chmod((base_ / "target").c_str(), 0700);
    fs::create_directory_symlink(base_ / "target", base_ / "link");
    use(base_ / "link");
    std::string error;
    EXPECT_EQ(runtime_dir(&error), "");
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;

    std::ofstream(base_ / "file") << "x";
    use(base_ / "file");
    EXPECT_EQ(runtime_dir(&error), "");
    EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
}

TEST_F(RuntimeDir, RefusesAFolderOfAnotherUser) {
    // Giving a folder to another user takes root's rights, so the case is skipped for other users.
    if (getuid() != 0)
        GTEST_SKIP() << "only root can plant a folder owned by another user";
    fs::path dir = base_ / "foreign";
    fs::create_directory(dir);
    // The mode is the accepted 0700, which leaves the owner as the only thing to refuse.
    chmod(dir.c_str(), 0700);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    use(dir);
    std::string error;
    EXPECT_EQ(runtime_dir(&error), "");
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

// Blanks and slashes become underscores while dots stay, so a name can't lead out of the folder:
// "../../etc/passwd" turns into the single file name ".._.._etc_passwd". The bare ".." has no
// slash to replace and gets an underscore in front, since it would otherwise mean the parent
// folder.
TEST_F(RuntimeDir, ObjectNamesBecomePlainFileNames) {
    use(base_ / "names");
    std::string dir = (base_ / "names").string();
    EXPECT_EQ(runtime_path("Pellix TeX 9 Cache Mutex", ".lock"), dir + "/Pellix_TeX_9_Cache_Mutex.lock");
    EXPECT_EQ(runtime_path("../../etc/passwd", ""), dir + "/.._.._etc_passwd");
    EXPECT_EQ(runtime_path("..", ""), dir + "/_..");
}

}  // namespace
