/*
 * Checks memory that is shared through a named file in the runtime folder, and what happens when
 * that file is changed from outside. Opening a name with the same size gives the same bytes, and
 * fresh tells whether the contents start from zeros. The mishap cases cut, remove or replace the
 * file under a live view, then follow one order: write through the view, see that intact is false,
 * reattach, and share again. The last cases read the kernel's mapping flags and check that
 * unrelated bus errors still end the process.
 */
#include "platform/shared_mapping.h"

#include "platform/runtime_dir.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

using pellix::platform::runtime_path;
using pellix::platform::SharedMapping;

namespace {

TEST(SharedMapping, TwoOpeningsShareTheBytes) {
    auto first = SharedMapping::open("Store Test", 4096);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->fresh());
    // Six bytes take in the closing NUL, which the string comparison through the second view
    // relies on.
    std::memcpy(first->data(), "ready", 6);

    auto second = SharedMapping::open("Store Test", 4096);
    ASSERT_TRUE(second);
    // The first opening has already made the file, so the second must take its contents as they
    // are and not clear them.
    EXPECT_FALSE(second->fresh());
    EXPECT_STREQ(static_cast<const char*>(second->data()), "ready");

    struct stat st;
    ASSERT_EQ(stat(first->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Opening a name with a different size must not show the old bytes: 1024 bytes of 0xAB are
// followed by 2048 zeros.
TEST(SharedMapping, AnotherSizeStartsOverWithZeros) {
    {
        // The inner block ends the first mapping before the second opening, so that the name is no
        // longer in use when the size changes.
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

// A file others may read is moved aside, untouched, and the mapping made
// again private; a link in the mapping's place is refused.
TEST(SharedMapping, MovesAsideAFileNotPrivateAndRefusesALink) {
    std::string open_file = runtime_path("Open", ".map");
    int fd = open(open_file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "kept", 4), 4);
    // The umask may have taken bits away at creation. The case needs a file that others can read,
    // so the mode is set again.
    fchmod(fd, 0644);
    close(fd);
    std::string error;
    auto mapping = SharedMapping::open("Open", 64, &error);
    ASSERT_TRUE(mapping) << error;
    const std::string& notice = mapping->notice();
    const std::size_t at = notice.find("moved aside to ");
    ASSERT_NE(at, std::string::npos) << notice;
    // The path is taken from the notice as the text after the phrase up to the next blank, so this
    // works only while the path itself has no blank.
    const std::size_t from = at + std::strlen("moved aside to ");
    const std::string aside = notice.substr(from, notice.find(' ', from) - from);
    struct stat moved, made;
    ASSERT_EQ(stat(aside.c_str(), &moved), 0) << notice;
    // Four bytes and mode 0644 show that the file moved aside is the old one, neither emptied nor
    // given new rights.
    EXPECT_EQ(moved.st_size, 4);
    EXPECT_EQ(moved.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(open_file.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_TRUE(mapping->intact());

    std::string target = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/elsewhere";
    // The target is a private file that exists, so the link is the only thing left to refuse.
    close(open(target.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(symlink(target.c_str(), runtime_path("Linked", ".map").c_str()), 0);
    EXPECT_FALSE(SharedMapping::open("Linked", 64, &error));
    EXPECT_NE(error.find("Can't open"), std::string::npos) << error;
}

// What another program may do to the file under a view in use.
struct FileMishap {
    const char* name;
    bool leaves_zeros;  // what was there is gone: the file is new or was cut
    std::function<void(const std::string& path)> apply;
    // GoogleTest finds this by argument lookup and prints the name in failure messages in place of
    // the object's raw bytes.
    friend void PrintTo(const FileMishap& m, std::ostream* os) { *os << m.name; }
};

// Carries one mishap for each run of the case below. The suite is built from the table that
// follows it.
class SharedMappingMishap : public ::testing::TestWithParam<FileMishap> {};

// The view never faults: it reads zeros until its owner maps the file at
// the path again, at the same address, shared with every new opening.
TEST_P(SharedMappingMishap, TheViewSurvivesAndIsMappedAgain) {
    // Three pages, so that a file cut by one page still backs the first two while the last byte
    // lies in the missing third.
    const std::size_t size = 3 * 4096;
    auto mapping = SharedMapping::open("Mishap", size);
    ASSERT_TRUE(mapping);
    // volatile makes the compiler carry out each read and write below, including those whose only
    // purpose is to touch the page.
    auto* bytes = static_cast<volatile unsigned char*>(mapping->data());
    bytes[size - 1] = 7;
    EXPECT_TRUE(mapping->intact());

    GetParam().apply(mapping->path());
    bytes[size - 1] = bytes[size - 1] + 1;  // a cut file's pages fault here
    bytes[0] = 1;
    // A changed file is noticed by asking intact, even when no access has faulted: a removed or
    // replaced file still backs the old view.
    EXPECT_FALSE(mapping->intact());

    // Pointers such as bytes are kept across reattach, so the address must not move. The write of
    // 42 below goes through the old pointer.
    void* address = mapping->data();
    std::string error;
    ASSERT_TRUE(mapping->reattach(&error)) << error;
    EXPECT_EQ(mapping->data(), address);
    // A replacement of the right size is taken over as it is and is not fresh. In the other three
    // cases the file was cut or is gone, so the contents start anew.
    EXPECT_EQ(mapping->fresh(), GetParam().leaves_zeros);
    EXPECT_TRUE(mapping->intact());
    bytes[size - 1] = 42;
    // A new opening has to see the 42, which shows that the view is joined to the file now at the
    // path and not to a private copy.
    auto other = SharedMapping::open("Mishap", size);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->fresh());
    EXPECT_EQ(static_cast<const unsigned char*>(other->data())[size - 1], 42);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SharedMappingMishap,
    ::testing::Values(FileMishap{"CutToNothing", true, [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }},
                      FileMishap{"CutByAPage", true, [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 2 * 4096), 0); }},
                      FileMishap{"Removed", true, [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
                      FileMishap{"Replaced", false,
                                 [](const std::string& path) {
                                     // The new file gets its full size before the rename, so the
                                     // path leads to a complete file at every moment.
                                     const std::string other = path + ".new";
                                     int fd = open(other.c_str(), O_CREAT | O_WRONLY, 0600);
                                     ASSERT_GE(fd, 0);
                                     ASSERT_EQ(ftruncate(fd, 3 * 4096), 0);
                                     close(fd);
                                     ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's flags of the mapping that holds address, from smaps ("rr":
// read page by page).
std::string flags_of_mapping_at(const void* address) {
    // Scans the maps of this process for the entry whose range holds the address and returns its
    // flags with a blank at the end, so each can be searched for as " rr ".
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long from = 0, to = 0;
        // Only a header line such as "7f00-7f10 rw-s" gives two hex numbers. The detail lines
        // after it belong to that range until the next header, and the end address is not part of
        // the range.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2)  // a mapping's first line
            inside = at >= from && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    // No entry or no flags line gives an empty text, in which a search for a flag fails.
    return "";
}

TEST(SharedMapping, ReadPageByPageHoldsAfterTheFileIsMappedAgain) {
    auto mapping = SharedMapping::open("Page by page", 4 * 4096);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(flags_of_mapping_at(mapping->data()).find(" rr "), std::string::npos);
    mapping->read_page_by_page();
    EXPECT_NE(flags_of_mapping_at(mapping->data()).find(" rr "), std::string::npos);
    // Removing the file forces reattach to map a new one. The advice belongs to the old mapping,
    // so it has to be given again for the flag to appear.
    ASSERT_EQ(unlink(mapping->path().c_str()), 0);
    std::string error;
    ASSERT_TRUE(mapping->reattach(&error)) << error;
    EXPECT_NE(flags_of_mapping_at(mapping->data()).find(" rr "), std::string::npos)
        << flags_of_mapping_at(mapping->data());
}

// Faults outside the guarded views still end the process.
TEST(SharedMappingDeathTest, OtherBusErrorsStillEndTheProcess) {
    // A guarded view is open while the other mapping faults, so the case covers a process in which
    // guarding is in use.
    auto guarded = SharedMapping::open("Guarded", 4096);
    ASSERT_TRUE(guarded);
    // The death test runs its statement in a child process. Cutting the file to nothing leaves the
    // mapped page without backing, so the write raises SIGBUS there. The empty pattern accepts
    // whatever the child prints.
    const std::string path = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/plain-file";
    EXPECT_DEATH(
        {
            int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
            ftruncate(fd, 4096);
            auto* plain = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            ftruncate(fd, 0);
            plain[0] = 1;
        },
        "");
}

}  // namespace
