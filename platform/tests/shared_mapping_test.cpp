#include "platform/shared_mapping.h"

#include "platform/runtime_dir.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using pellix::platform::runtime_path;
using pellix::platform::SharedMapping;

namespace {

TEST(SharedMapping, TwoOpeningsShareTheBytes) {
    auto first = SharedMapping::open("Store Test", 4096);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->fresh());
    std::memcpy(first->data(), "ready", 6);

    auto second = SharedMapping::open("Store Test", 4096);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->fresh());
    EXPECT_STREQ(static_cast<const char*>(second->data()), "ready");

    struct stat st;
    ASSERT_EQ(stat(first->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(SharedMapping, AnotherSizeStartsOverWithZeros) {
    {
        auto old = SharedMapping::open("Resized", 1024);
        ASSERT_TRUE(old);
        std::memset(old->data(), 0xAB, 1024);
    }
    auto now = SharedMapping::open("Resized", 2048);
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->fresh());
    const auto* bytes = static_cast<const unsigned char*>(now->data());
    for (std::size_t i = 0; i < now->size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "at " << i;
}

TEST(SharedMapping, RefusesPlantedFiles) {
    std::string open_file = runtime_path("Open", ".map");
    int fd = open(open_file.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0666);
    close(fd);
    std::string error;
    EXPECT_FALSE(SharedMapping::open("Open", 64, &error));
    EXPECT_NE(error.find("refusing"), std::string::npos) << error;

    std::string target = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/elsewhere";
    close(open(target.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(symlink(target.c_str(), runtime_path("Linked", ".map").c_str()), 0);
    EXPECT_FALSE(SharedMapping::open("Linked", 64, &error));
    EXPECT_NE(error.find("Can't open"), std::string::npos) << error;
}

}  // namespace
