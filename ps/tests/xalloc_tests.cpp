// The tracked allocator.
#include <thread>
#include <vector>

#include "kernel_fixture.h"

using namespace pstest;

namespace {

TEST(PsXalloc, SecondFreeIsReportedAndFreesNothing) {
    MessageCapture messages;
    void* block = pellix::xmalloc(10, "test");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pellix::xfree(block, "first"), 0);
    // The first call removed the block from the table, so the second finds no entry for the
    // address, returns -1 and leaves the heap alone.
    EXPECT_EQ(pellix::xfree(block, "second"), -1);
    EXPECT_TRUE(messages.contains("ERROR: xfree can't find chunk in second"));
    EXPECT_EQ(pellix::xfree(nullptr, "null"), -1);
    EXPECT_TRUE(messages.contains("ERROR: Try to deallocate NULL at null"));
}

TEST(PsXalloc, TotalsFollowAllocations) {
    // Other code may hold tracked blocks, so the test compares with the totals at its start. The
    // copy adds 6 bytes: five letters and the NUL.
    size_t blocks = pellix::xalloc_blocks(), bytes = pellix::xalloc_bytes();
    char* copy = pellix::xstrdup("hello");
    EXPECT_STREQ(copy, "hello");
    EXPECT_EQ(pellix::xalloc_blocks(), blocks + 1);
    EXPECT_EQ(pellix::xalloc_bytes(), bytes + 6);
    pellix::xfree(copy, "test");
    EXPECT_EQ(pellix::xalloc_bytes(), bytes);
}

TEST(PsXalloc, BlocksBeyondTheTableAreHandedOutUnrecorded) {
    MessageCapture messages;
    std::vector<void*> blocks;
    // Blocks already recorded take up entries too, so only the remaining ones are filled, and
    // without a message.
    size_t room = pellix::XALLOC_MAX_BLOCKS - pellix::xalloc_blocks();
    blocks.reserve(room);
    for (size_t i = 0; i < room; ++i) blocks.push_back(pellix::xmalloc(1, "fill"));
    EXPECT_TRUE(messages.lines().empty());
    void* extra = pellix::xmalloc(1, "extra");
    EXPECT_NE(extra, nullptr);
    EXPECT_TRUE(messages.contains("ERROR: Too many allocated memory for extra"));
    for (void* b : blocks) pellix::xfree(b, "fill");
    EXPECT_EQ(pellix::xfree(extra, "extra"), -1);  // it was never recorded
    // xfree releases recorded blocks only, so this one has to go back through std::free.
    std::free(extra);
}

TEST(PsXalloc, ThreadsAllocateAndFreeTogether) {
    size_t before = pellix::xalloc_blocks();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<void*> mine;
            for (int round = 0; round < 20; ++round) {
                // Each thread frees only its own blocks. At most 4 * 500 = 2000 are live at once,
                // but the four threads keep changing the shared table at the same time.
                for (int i = 0; i < 500; ++i) mine.push_back(pellix::xmalloc(static_cast<size_t>(i + 1), "thread"));
                for (void* b : mine) ASSERT_EQ(pellix::xfree(b, "thread"), 0);
                mine.clear();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Read only after the joins, when no thread can still change the count.
    EXPECT_EQ(pellix::xalloc_blocks(), before);
}

}  // namespace
