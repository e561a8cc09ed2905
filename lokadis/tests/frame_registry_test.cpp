/*
 * Exercises the table that maps frame names to window handles, mostly through RegisterFrame,
 * FindFrame and FrameList. The listed() helper turns the packed name list into strings and checks
 * the returned length on the way. Some cases compare the whole list or fill the table to its last
 * entry, so they need a table that starts without live entries. The last two tests cover
 * ownership, one by ending a helper process and one by editing an entry in the shared store.
 */
#include "helper_processes.h"
#include "lokadis/frame_table.h"
#include "lokadis/lokadis.h"
#include "lokadis/store.h"
#include "platform/shared_mapping.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using lokadis::testing::read_line;
using lokadis::testing::start_helper;

namespace {

// The default size has room for a full table: 128 names of 259 characters with their terminators
// take 33280 bytes, and the closing empty string one more.
std::vector<std::string> listed(int size = 128 * 262) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    int used = FrameList(buffer.data(), size);
    std::vector<std::string> names;
    const char* name = buffer.data();
    for (; *name; name += names.back().size() + 1)
        names.emplace_back(name);
    // The walk ends on the closing empty string, so the distance counts each name with its
    // terminator but not that last zero byte: "Alpha" alone gives 6.
    EXPECT_EQ(name - buffer.data(), used);
    return names;
}

TEST(FrameRegistry, FindsByNameWithoutRegardToCase) {
    LKDWindow window = LKDWindowHandle(3);
    ASSERT_NE(window, 0u);
    // A handle packs two numbers: the low ten bits hold the window number, the bits above them the
    // process id. Window numbers therefore end at 1023, and 1024 yields the null handle.
    EXPECT_EQ(window & 1023u, 3u);
    EXPECT_EQ(window >> 10, static_cast<uint32_t>(getpid()));
    ASSERT_EQ(RegisterFrame("Scrivla-0", window), 1);
    EXPECT_EQ(FindFrame("scrivla-0"), window);
    EXPECT_EQ(FindFrame("Scrivla-1"), 0u);
    ASSERT_EQ(RegisterFrame("SCRIVLA-0", LKDWindowHandle(4)), 1);  // the same name again
    EXPECT_EQ(FindFrame("Scrivla-0"), LKDWindowHandle(4));
    // Registering again replaces the handle and the stored spelling within one entry, so the list
    // shows only the later form.
    EXPECT_EQ(listed(), std::vector<std::string>{"SCRIVLA-0"});
}

TEST(FrameRegistry, NameLengthLimits) {
    std::string longest(259, 'n');
    EXPECT_EQ(RegisterFrame(longest.c_str(), LKDWindowHandle(1)), 1);
    EXPECT_EQ(FindFrame(longest.c_str()), LKDWindowHandle(1));
    EXPECT_EQ(RegisterFrame((longest + "n").c_str(), LKDWindowHandle(1)), 0);
    EXPECT_EQ(RegisterFrame("", LKDWindowHandle(1)), 0);
    EXPECT_EQ(RegisterFrame(nullptr, LKDWindowHandle(1)), 0);
    EXPECT_EQ(LKDWindowHandle(1024), 0u);
}

TEST(FrameRegistry, NameWithoutWindowIsNeitherFoundNorListed) {
    ASSERT_EQ(RegisterFrame("Closed", 0), 1);
    EXPECT_EQ(FindFrame("Closed"), 0u);
    EXPECT_TRUE(listed().empty());
}

TEST(FrameRegistry, ListStopsAtANameThatDoesNotFit) {
    ASSERT_EQ(RegisterFrame("Alpha", LKDWindowHandle(1)), 1);
    ASSERT_EQ(RegisterFrame("Beta", LKDWindowHandle(2)), 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "Beta"}));
    char buffer[11] = {};  // "Alpha\0Beta\0\0" needs 12
    EXPECT_EQ(FrameList(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "Alpha");
    EXPECT_EQ(buffer[6], '\0');
    // One byte has room for the closing zero alone; the 'x' shows that the call really writes it.
    char tiny[1] = {'x'};
    EXPECT_EQ(FrameList(tiny, 1), 0);
    EXPECT_EQ(tiny[0], '\0');
}

// A full table refuses a new name until the process of one entry ends;
// then that entry is dropped and taken by the new name.
TEST(FrameRegistry, EntriesOfEndedProcessesAreDroppedAndReused) {
    auto owner = start_helper({"register", "Sevok-1"});
    ASSERT_TRUE(owner);
    std::string handle = read_line(*owner);
    ASSERT_FALSE(handle.empty()) << "helper did not register";
    EXPECT_EQ(FindFrame("Sevok-1"), static_cast<LKDWindow>(std::stoul(handle)));
    EXPECT_EQ(handle, std::to_string(owner->pid() << 10) + "\n");

    // These 127 names and the helper's one make 128, which fills the table.
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(RegisterFrame(("Frame-" + std::to_string(i)).c_str(), LKDWindowHandle(i % 1024)), 1) << i;
    EXPECT_EQ(RegisterFrame("Frame-128th", LKDWindowHandle(0)), 0);
    EXPECT_EQ(FindFrame("Frame-128th"), 0u);
    EXPECT_EQ(listed().size(), 128u);

    owner->kill();
    // A killed child keeps its process id until it is waited for, so the lookup must come after
    // this call.
    owner->wait();
    EXPECT_EQ(FindFrame("Sevok-1"), 0u);
    std::vector<std::string> names = listed();
    EXPECT_EQ(names.size(), 127u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Sevok-1"), 0);
    EXPECT_EQ(RegisterFrame("Frame-128th", LKDWindowHandle(0)), 1);
    EXPECT_EQ(FindFrame("Frame-128th"), LKDWindowHandle(0));
}

// A process id given to a newer process does not revive an old entry.
TEST(FrameRegistry, ReusedProcessIdIsNotTheOwner) {
    ASSERT_EQ(RegisterFrame("Marlet", LKDWindowHandle(0)), 1);
    auto mapping = pellix::platform::SharedMapping::open("Pellix TeX 9 Cache Memory", 8000000);
    ASSERT_TRUE(mapping);
    lokadis::Store store(static_cast<unsigned char*>(mapping->data()), mapping->size());
    // The store word kFrameTable holds the offset of the entry array; objects() turns it into a
    // pointer.
    auto* entries = store.objects<lokadis::FrameEntry>(store.word(lokadis::kFrameTable), lokadis::kFrameEntries);
    ASSERT_NE(entries, nullptr);
    ASSERT_STREQ(entries[0].name, "Marlet");
    // The process id still matches a running process, so only the start time can tell the lookup
    // that the owner is another one. The lookup then also clears the entry's name.
    entries[0].start_time += 1;  // as if this pid had been started anew
    EXPECT_EQ(FindFrame("Marlet"), 0u);
    EXPECT_STREQ(entries[0].name, "");
}

}  // namespace
