// The store lives in the user's private runtime folder; a folder there
// that another user planted, or that others may write, a lock file of
// another user and a link in the store's place are refused and left as
// they are.
#include "helper_processes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace lokadis::testing;

namespace {

constexpr uid_t kOtherUser = 65534;

struct Plant {
    const char* name;
    bool needs_root;  // making a file of another user takes root
    std::function<std::string(const std::string& folder)> plant;  // returns the planted path
    friend void PrintTo(const Plant& p, std::ostream* os) { *os << p.name; }
};

std::string plant_file(const std::string& path, mode_t mode, uid_t owner) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, "planted", 7), 7);
    fchmod(fd, mode);
    if (owner != getuid()) {
        EXPECT_EQ(fchown(fd, owner, owner), 0);
    }
    close(fd);
    return path;
}

std::string in(const std::string& folder, const char* file) {
    mkdir(folder.c_str(), 0700);
    return folder + "/" + file;
}

// A program started with the runtime folder where the thing was planted.
class Planted : public ::testing::TestWithParam<Plant> {
protected:
    void SetUp() override {
        if (GetParam().needs_root && getuid() != 0)
            GTEST_SKIP() << "making another user's file needs root";
        path = GetParam().plant(folder);
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
    }
    pellix::platform::RunResult start(const char* command) {
        return run_lkdtool({command, "1", "hello"}, {"PELLIX_RUNTIME_DIR=" + folder});
    }

    const std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/planted";
    std::string path;
    struct stat before {};
};

class PlantedStore : public Planted {};

TEST_P(PlantedStore, IsRefusedAndKept) {
    auto result = start("post");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.output.find("Lokadis: ERROR"), std::string::npos) << result.output;

    struct stat after;
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
}

const char kStoreFile[] = "Pellix_TeX_9_Cache_Memory.map";
const char kLockFile[] = "Pellix_TeX_9_Cache_Mutex.lock";

// A store file that is not private to the user (another program made it
// readable to all, or another user's file lies there) is moved aside,
// kept as it was, and the store made again: the start goes on and says so.
class NotPrivateStore : public Planted {};

TEST_P(NotPrivateStore, IsMovedAsideAndMadeAgain) {
    auto result = start("post");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    const std::string said = "was not private to this user";
    const std::size_t at = result.output.find("moved aside to ");
    ASSERT_NE(at, std::string::npos) << result.output;
    EXPECT_NE(result.output.find(said), std::string::npos) << result.output;
    const std::size_t from = at + std::strlen("moved aside to ");
    const std::string aside = result.output.substr(from, result.output.find(' ', from) - from);

    struct stat moved, made;
    ASSERT_EQ(lstat(aside.c_str(), &moved), 0) << aside;
    EXPECT_EQ(moved.st_ino, before.st_ino);
    EXPECT_EQ(moved.st_mode, before.st_mode);
    EXPECT_EQ(moved.st_uid, before.st_uid);
    ASSERT_EQ(lstat(path.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(made.st_uid, getuid());

    // The store made again is private: the next start moves nothing.
    auto listed = start("messages");
    EXPECT_EQ(listed.output.find(said), std::string::npos) << listed.output;
}

INSTANTIATE_TEST_SUITE_P(
    Planted, NotPrivateStore,
    ::testing::Values(
        Plant{"ReadableByAll", false,
              [](const std::string& f) { return plant_file(in(f, kStoreFile), 0644, getuid()); }},
        Plant{"OpenToAll", false, [](const std::string& f) { return plant_file(in(f, kStoreFile), 0666, getuid()); }},
        Plant{"OfAnotherUser", true,
              [](const std::string& f) { return plant_file(in(f, kStoreFile), 0600, kOtherUser); }}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedStore,
    ::testing::Values(
        Plant{"StoreLinkedElsewhere", false,
              [](const std::string& f) {
                  std::string target = plant_file(f + "-target", 0600, getuid());
                  std::string link = in(f, kStoreFile);
                  EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
                  return target;
              }},
        Plant{"LockOfAnotherUser", true,
              [](const std::string& f) { return plant_file(in(f, kLockFile), 0600, kOtherUser); }},
        Plant{"FolderOpenToAll", false,
              [](const std::string& f) {
                  mkdir(f.c_str(), 0700);
                  chmod(f.c_str(), 0777);
                  return f;
              }},
        Plant{"FolderOfAnotherUser", true,
              [](const std::string& f) {
                  mkdir(f.c_str(), 0700);
                  EXPECT_EQ(chown(f.c_str(), kOtherUser, kOtherUser), 0);
                  return f;
              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
