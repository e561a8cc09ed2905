// Stores that another process left damaged or half-built are set up again,
// never followed.
#include "helper_processes.h"
#include "tests/lock_watch/lock_watch.h"
#include "lokadis/frame_table.h"
#include "lokadis/lokadis.h"
#include "lokadis/store.h"
#include "lokadis/store_layout.h"
#include "platform/shared_mapping.h"

#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lokadis::Store;
using lokadis::testing::read_line;
using lokadis::testing::start_helper;

namespace {

const char kStoreMutexName[] = "Pellix TeX 9 Cache Mutex";

std::string newest_text() {
    const char* texts[1];
    return LKDGetMessages(texts, 1) == 1 ? texts[0] : "";
}

// The store as another process sees it.
class StoreDamage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LKDMsgInfo(), nullptr);  // attached and set up
        mapping_ = pellix::platform::SharedMapping::open("Pellix TeX 9 Cache Memory", 8000000);
        ASSERT_TRUE(mapping_);
        store_ = std::make_unique<Store>(static_cast<unsigned char*>(mapping_->data()), mapping_->size());
        ASSERT_EQ(LKDMessage("", "before", 1), 1);
    }

    // After damage, the first call that meets it may fail; then the store
    // works again.
    void expect_set_up_again() {
        const char* texts[8];
        LKDGetMessages(texts, 8);
        LKDMessage("", "probe", 1);
        FindFrame("Console");
        ASSERT_EQ(LKDMessage("", "after", 1), 1);
        EXPECT_EQ(newest_text(), "after");
        EXPECT_EQ(lokadis::layout_problem(*store_), nullptr);
        EXPECT_EQ(RegisterFrame("Console", LKDWindowHandle(0)), 1);
        EXPECT_EQ(FindFrame("Console"), LKDWindowHandle(0));
        EXPECT_EQ(LKDAddToPool("font"), 4);
        EXPECT_STREQ(LKDGetPool(), "font");
    }

    std::unique_ptr<pellix::platform::SharedMapping> mapping_;
    std::unique_ptr<Store> store_;
};

struct Damage {
    const char* name;
    std::function<void(Store&)> apply;
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class StoreDamageTable : public StoreDamage, public ::testing::WithParamInterface<Damage> {};

TEST_P(StoreDamageTable, IsSetUpAgain) {
    GetParam().apply(*store_);
    expect_set_up_again();
}

void set(Store& s, lokadis::HeaderWord w, uint32_t v) { s.set_word(w, v); }

uint32_t* ring_index(Store& s) {
    return s.objects<uint32_t>(s.word(lokadis::kMessageIndex), lokadis::kMessageSlots);
}

INSTANTIATE_TEST_SUITE_P(
    Header, StoreDamageTable,
    ::testing::Values(
        Damage{"OlderVersion", [](Store& s) { set(s, lokadis::kVersion, 8); }},
        Damage{"NoReadyMark", [](Store& s) { set(s, lokadis::kReadyMark, 0); }},
        Damage{"OtherSize", [](Store& s) { set(s, lokadis::kArenaEnd, 12345); }},
        Damage{"TopPastPool", [](Store& s) { set(s, lokadis::kArenaTop, 0xFFFFFFF0); }},
        Damage{"PoolPastEnd", [](Store& s) { set(s, lokadis::kPoolBottom, s.arena_end() + 5); }},
        Damage{"PoolUnterminated", [](Store& s) { std::memset(s.bytes(s.arena_end() - 1, 2), 'x', 2); }},
        Damage{"IndexPastEnd", [](Store& s) { set(s, lokadis::kMessageIndex, s.arena_end() - 16); }},
        Damage{"IndexMisaligned", [](Store& s) { set(s, lokadis::kMessageIndex, s.word(lokadis::kMessageIndex) + 1); }},
        Damage{"TooManyStored", [](Store& s) { set(s, lokadis::kMessagesStored, 5000); }},
        Damage{"FrameTableNowhere", [](Store& s) { set(s, lokadis::kFrameTable, 0xFFFFFFFF); }},
        Damage{"ConsoleAreaNone", [](Store& s) { set(s, lokadis::kConsoleTracking, 0); }},
        Damage{"ImageAreaAboveMark", [](Store& s) { set(s, lokadis::kImageCache, s.word(lokadis::kArenaMark)); }},
        Damage{"SlotOfNextPostWild", [](Store& s) { ring_index(s)[lokadis::kRingCapacity] = 0xFFFFFFF0; }},
        Damage{"NewestSlotInsideAnother", [](Store& s) { ring_index(s)[0] += 3; }},
        Damage{"FrameNameUnterminated",
               [](Store& s) {
                   auto* entries = s.objects<lokadis::FrameEntry>(s.word(lokadis::kFrameTable));
                   std::memset(entries->name, 'n', sizeof entries->name);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreDamage, RingTextsStayTerminatedInTheirSlots) {
    const char* texts[1];
    ASSERT_EQ(LKDGetMessages(texts, 1), 1);
    char* slot = const_cast<char*>(texts[0]);
    std::memset(slot, 'z', lokadis::kRingTextLimit + 1);  // a writer that ran over
    ASSERT_EQ(LKDGetMessages(texts, 1), 1);
    EXPECT_EQ(std::strlen(texts[0]), lokadis::kRingTextLimit);
}

// A creator that dies half-way through its set-up, holding the lock, while
// this process waits to attach: the store is set up again, and nothing of
// the half-built header is followed.
TEST(StoreRace, AttachAfterAFailingFirstCreator) {
    auto creator = start_helper({"half-build"});
    ASSERT_TRUE(creator);
    ASSERT_EQ(read_line(*creator), "holding\n");
    auto post = std::async(std::launch::async, [] { return LKDMessage("", "survivor", 3); });
    bool waiting = pellix::testing::Wait_For_Named_Lock_Waiters(kStoreMutexName, 1);
    creator->kill();  // on failure too: the post would wait for good
    ASSERT_TRUE(waiting) << "the post never waited for the lock";
    creator->wait();
    ASSERT_EQ(post.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(post.get(), 1);
    // Behind it only the new set-up's own messages: nothing of the
    // half-built store was taken for a message.
    std::vector<const char*> texts(1024);
    int n = LKDGetMessages(texts.data(), 1024);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(texts[0], "survivor");
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(std::string(texts[i]).rfind("LKD-", 0), 0u) << texts[i];
}

}  // namespace
