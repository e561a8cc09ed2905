// The store lives in the user's private runtime folder; a folder or file
// there that another user planted, or that others may write, is refused
// and left as it is.
#include "helper_processes.h"

#include <cerrno>
#include <cstdlib>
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

class PlantedStore : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedStore, IsRefusedAndKept) {
    const Plant& p = GetParam();
    if (p.needs_root && getuid() != 0)
        GTEST_SKIP() << "making another user's file needs root";
    std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/planted";
    std::string path = p.plant(folder);
    struct stat before;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    auto result = run_lkdtool({"post", "1", "hello"}, {"PELLIX_RUNTIME_DIR=" + folder});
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

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedStore,
    ::testing::Values(
        Plant{"StoreOpenToAll", false,
              [](const std::string& f) { return plant_file(in(f, kStoreFile), 0666, getuid()); }},
        Plant{"StoreOfAnotherUser", true,
              [](const std::string& f) { return plant_file(in(f, kStoreFile), 0600, kOtherUser); }},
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
