// Memory pools: chunk filling, big requests, save levels, checked sizes.
#include <cstdint>

#include "kernel_fixture.h"

using namespace pstest;

namespace {

// Each test gets a pool of its own, apart from the pools of the kernel, so chunk counts and fills
// start from zero.
class PsPool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(VM_Init(&pool), nullptr); }
    void TearDown() override {
        // The chunks go first, because their addresses are held in the array that is freed after
        // them.
        for (uint32_t i = 0; i < pool.chunk_count; ++i) pellix::xfree(pool.chunks[i].chunk, "test");
        pellix::xfree(pool.chunks, "test");
    }
    VMTYPE pool{};
};

// A request of exactly one chunk leaves no rest, so a single further byte has to open the second
// chunk.
TEST_F(PsPool, WholeChunkRequestFillsOneChunk) {
    ASSERT_NE(VM_Alloc(&pool, VM_CHUNK_SIZE, 1), nullptr);
    EXPECT_EQ(pool.chunk_count, 1u);
    EXPECT_EQ(pool.chunks[0].used, VM_CHUNK_SIZE);
    ASSERT_NE(VM_Alloc(&pool, 1, 1), nullptr);
    EXPECT_EQ(pool.chunk_count, 2u);
}

// One byte over the chunk size gives the request a block of its own. Its fill is recorded as a
// full chunk, which is why the 16 bytes that follow start a new chunk at its first byte.
TEST_F(PsPool, LargerRequestGetsItsOwnBlock) {
    void* big = VM_Alloc(&pool, VM_CHUNK_SIZE + 1, 1);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.chunk_count, 1u);
    EXPECT_EQ(pool.chunks[0].used, VM_CHUNK_SIZE);  // nothing else goes there
    void* small = VM_Alloc(&pool, 16, 1);
    EXPECT_EQ(pool.chunk_count, 2u);
    EXPECT_EQ(small, pool.chunks[1].chunk);
}

TEST_F(PsPool, EveryRequestTakesRoomAndStaysAligned) {
    // Zero items still advance the fill, so two requests never share an address; the 3 bytes of b
    // are rounded up to keep c on a multiple of 8.
    char* a = static_cast<char*>(VM_Alloc(&pool, 0, 8));
    char* b = static_cast<char*>(VM_Alloc(&pool, 3, 1));
    char* c = static_cast<char*>(VM_Alloc(&pool, 1, 1));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
}

TEST_F(PsPool, OverflowingProductIsRefused) {
    MessageCapture messages;
    // 65536 * 65537 is 2^32 + 65536, which 32 bits would cut to 65536. The refusal comes before
    // any chunk is made.
    EXPECT_EQ(VM_Alloc(&pool, 0x10000, 0x10001), nullptr);
    EXPECT_TRUE(messages.contains("PS-VM ERROR: Range check in allocation 65536 x 65537 = 4295032832"));
    EXPECT_EQ(pool.chunk_count, 0u);
}

TEST_F(PsPool, FifteenSavesAndNoMore) {
    MessageCapture messages;
    // VM_Save returns the index of the new level, 0 to 14 here; the refused sixteenth call leaves
    // the count at 15.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(VM_Save(&pool), i);
    EXPECT_EQ(VM_Save(&pool), -1);
    EXPECT_TRUE(messages.contains("Too many saves"));
    EXPECT_EQ(pool.save_count, 15u);
}

TEST_F(PsPool, RestoreGivesBackChunksAndFill) {
    VM_Alloc(&pool, 100, 1);
    ASSERT_EQ(VM_Save(&pool), 0);
    uint32_t used = pool.chunks[0].used;
    // Counted after the save, so that only later blocks matter: the 1000 bytes fit into the first
    // chunk, the next two requests add one block each, and restore must free both.
    size_t blocks = pellix::xalloc_blocks();
    VM_Alloc(&pool, 1000, 1);
    VM_Alloc(&pool, VM_CHUNK_SIZE, 1);
    VM_Alloc(&pool, VM_CHUNK_SIZE * 2, 1);
    EXPECT_EQ(pool.chunk_count, 3u);
    EXPECT_EQ(VM_Restore(&pool, 0), 1);
    EXPECT_EQ(pool.chunk_count, 1u);
    EXPECT_EQ(pool.chunks[0].used, used - 8);  // the save's own count array is released too
    EXPECT_EQ(pellix::xalloc_blocks(), blocks);
    EXPECT_EQ(pool.save_count, 0u);
}

TEST_F(PsPool, RestoreOutOfOrderChangesNothing) {
    MessageCapture messages;
    // With one save, level 0 alone can be restored; 1 is just past the last level and -1 below the
    // first.
    ASSERT_EQ(VM_Save(&pool), 0);
    EXPECT_EQ(VM_Restore(&pool, 1), -1);
    EXPECT_EQ(VM_Restore(&pool, -1), -1);
    EXPECT_TRUE(messages.contains("Invalid restore: out of order..."));
    EXPECT_EQ(pool.save_count, 1u);
}

class PsMemory : public Kernel {};

TEST_F(PsMemory, NewArrayIsStampedWithTheMode) {
    PSObject local = PS_newarray(3);
    EXPECT_EQ(local.type, PS_ARRAY);
    EXPECT_EQ(PS_typeof(local.value.array[2]), PS_NULL);
    // The mode is global state: it has to go back to 0, or the empty array below would be made
    // global as well.
    PS_AllocMode = 1;
    PSObject global = PS_newarray(2);
    PS_AllocMode = 0;
    EXPECT_EQ(global.type, PS_ARRAY | PS_GLOBAL);
    PSObject empty = PS_newarray(0);
    EXPECT_EQ(empty.length, 0u);
    // A null array pointer is the sign of a failed allocation, as the next test shows, so an empty
    // array must have a real address.
    EXPECT_NE(empty.value.array, nullptr);
}

TEST_F(PsMemory, HugeArrayGivesNoneInsteadOfAWrappedSize) {
    MessageCapture quiet;
    // The product is 2^33, whose low 32 bits are all zero: a wrapped size would look like an empty
    // request and succeed.
    PSObject huge = PS_newarray(0x20000000);  // 2^29 objects of 16 bytes: 8 GB
    EXPECT_EQ(huge.value.array, nullptr);
}

TEST_F(PsMemory, GcheckFollowsTheRules) {
    PSObject local_string = S("x");
    PSObject global_string = local_string;
    // Both objects point to the same bytes and differ in this bit alone, so the differing results
    // show that PS_gcheck goes by the mark and not by the address.
    global_string.type |= PS_GLOBAL;
    PSObject body_op = PS_make_operator(0);
    body_op.length = 1;
    PSDict* local_dict = PS_newdict(1);
    const struct {
        const char* what;
        PSObject object;
        int expected;
    } table[] = {
        {"integer", I(1), 1},
        {"name", L("n"), 1},
        {"plain operator", PS_make_operator(12), 1},
        {"operator with local body", body_op, 0},
        {"local string", local_string, 0},
        {"global string", global_string, 1},
        {"local dictionary", PS_dictobject(local_dict), 0},
        {"global dictionary", PS_dictobject(PS_globaldict), 1},
    };
    for (const auto& row : table) EXPECT_EQ(PS_gcheck(row.object), row.expected) << row.what;
}

}  // namespace
