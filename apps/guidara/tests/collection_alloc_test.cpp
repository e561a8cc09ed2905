#include "apps/guidara/collection_alloc.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace guidara {
namespace {

class CollectionAllocTest : public ::testing::Test {
protected:
    void SetUp() override { testing::SetUpWorld(); }
    CollectionArena arena;
};

struct BadRequest {
    long size;
    long count;
    const char* report;
};

TEST_F(CollectionAllocTest, RequestsOutsideOneChunkAreRefused) {
    for (BadRequest bad : {BadRequest{0, 1, "0 x 1 = 0"}, BadRequest{-4, 2, "-4 x 2 = -8"},
                           BadRequest{64001, 1, "64001 x 1 = 64001"}, BadRequest{1000, 65, "1000 x 65 = 65000"},
                           BadRequest{1L << 32, 1L << 32, "4294967296 x 4294967296 = "}}) {
        SCOPED_TRACE(bad.report);
        EXPECT_EQ(CollectionAlloc(arena, bad.size, bad.count), nullptr);
        EXPECT_TRUE(testing::MessageSeen(std::string("PS ERROR: VM Range check in allocation ") + bad.report));
    }
    EXPECT_TRUE(arena.chunks.empty());
    EXPECT_NE(CollectionAlloc(arena, 64000, 1), nullptr);
}

TEST_F(CollectionAllocTest, BlocksGoToTheNewestChunkWithRoomAndStayAligned) {
    char* first = static_cast<char*>(CollectionAlloc(arena, 40000, 1));
    char* second = static_cast<char*>(CollectionAlloc(arena, 30000, 1));  // no room left in the first
    ASSERT_EQ(arena.chunks.size(), 2u);
    char* third = static_cast<char*>(CollectionAlloc(arena, 30000, 1));   // the newest has room
    char* fourth = static_cast<char*>(CollectionAlloc(arena, 20000, 1));  // only the oldest has room
    char* fifth = static_cast<char*>(CollectionAlloc(arena, 3, 3));       // the newest again
    EXPECT_EQ(arena.chunks.size(), 2u);
    EXPECT_EQ(third, second + 30000);
    EXPECT_EQ(fourth, first + 40000);
    EXPECT_EQ(fifth, second + 60000);
    for (char* block : {first, second, third, fourth, fifth})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    // Rounded up, the fifth block leaves 3,984 bytes in the newest chunk
    // and the oldest has 4,000: a block of 4,000 goes back to the oldest,
    // one more byte needs a third chunk.
    EXPECT_EQ(CollectionAlloc(arena, 4000, 1), first + 60000);
    EXPECT_EQ(arena.chunks.size(), 2u);
    CollectionAlloc(arena, 4001, 1);
    EXPECT_EQ(arena.chunks.size(), 3u);
}

TEST_F(CollectionAllocTest, The257thChunkIsRefused) {
    for (std::size_t i = 0; i < kCollectionChunkLimit; ++i)
        ASSERT_NE(CollectionAlloc(arena, 64000, 1), nullptr) << i;
    EXPECT_EQ(CollectionAlloc(arena, 1, 1), nullptr);
    EXPECT_TRUE(testing::MessageSeen("PS ERROR: VM Memory allocation out VM chunk limit"));
    CollectionFreeAll(arena);
    EXPECT_NE(CollectionAlloc(arena, 1, 1), nullptr);
}

}  // namespace
}  // namespace guidara
