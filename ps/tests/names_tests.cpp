// Name ids: computed ones, the pool, and round trips.
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "kernel_fixture.h"

using namespace pstest;

namespace {

TEST(PsNames, ComputedIdsFollowTheLetters) {
    const struct {
        const char* text;
        int32_t id;
    } table[] = {
        {"A", 1}, {"z", 58}, {"[", 27}, {"AA", 59}, {"zz", 3422}, {"Az", 116}, {"BA", 117},
        {"uni0041", 3488}, {"uniFFFF", 68958}, {"uni0000", 3423},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PS_intern(row.text, 0), row.id);
        EXPECT_STREQ(PS_namestring(row.id), row.text);
    }
    EXPECT_EQ(PS_intern("", 1), 0);
}

TEST(PsNames, OtherTextsArePooled) {
    for (const char* text : {"uni00e9", "uni00410", "a1", "=", "abc", "uniXYZW"}) {
        SCOPED_TRACE(text);
        int32_t id = PS_intern(text, 1);
        EXPECT_GE(id, PS_NAME_FIRST_POOLED);
        EXPECT_EQ(PS_intern(text, 1), id);
        EXPECT_STREQ(PS_namestring(id), text);
    }
}

TEST(PsNames, LookupOnlyReturnsTheModeForUnknownText) {
    EXPECT_EQ(PS_intern("never-interned-before", -1), -1);
    EXPECT_EQ(PS_intern("never-interned-before", -7), -7);
    int32_t id = PS_intern("never-interned-before", 1);
    EXPECT_EQ(PS_intern("never-interned-before", -1), id);
}

TEST(PsNames, BytesWithNulAreDistinctNames) {
    int32_t a = PS_intern_bytes("x\0y", 3, 1);
    int32_t b = PS_intern_bytes("x\xffy", 3, 1);
    EXPECT_NE(a, b);
    size_t n;
    const char* text = PS_nametext(a, &n);
    EXPECT_EQ(std::string(text, n), std::string("x\0y", 3));
}

TEST(PsNames, UnknownIdGivesPlaceholder) {
    EXPECT_STREQ(PS_namestring(2000000000), "*Unknown*");
}

TEST(PsNames, ThirtyThousandRandomNamesRoundTrip) {
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> length(1, 24), byte(33, 126);
    std::map<std::string, int32_t> model;
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += static_cast<char>(byte(random));
        int32_t id = PS_intern(text.c_str(), 1);
        auto [it, inserted] = model.emplace(text, id);
        ASSERT_EQ(it->second, id) << text;
    }
    std::map<int32_t, std::string> by_id;
    for (const auto& [text, id] : model) {
        ASSERT_EQ(PS_intern(text.c_str(), -1), id);
        ASSERT_EQ(PS_namestring(id), text);
        auto [it, inserted] = by_id.emplace(id, text);
        ASSERT_TRUE(inserted) << "two texts share id " << id;
    }
}

// The pool holds 32,000 names; the next new text is posted and gets the
// empty name, while known names and computed ids still work. Run in a
// child process, whose full pool no other test sees.
TEST(PsNamesDeathTest, PoolRefusesNamesBeyondItsLimit) {
    EXPECT_EXIT(
        {
            pstest::MessageCapture messages;
            int32_t first = PS_intern("pool-limit-0", 1);
            for (size_t i = 1; PS_namepool_count() < PS_NAME_POOL_LIMIT; ++i)
                PS_intern(("pool-limit-" + std::to_string(i)).c_str(), 1);
            bool refused = PS_intern("one-too-many", 1) == 0 && PS_intern("one-too-many", -1) == -1 &&
                           messages.contains("ERROR: Name Pool overfull on: one-too-many");
            bool known = PS_intern("pool-limit-0", 1) == first && PS_intern("AB", 1) == 58 * 1 + 2 &&
                         PS_intern("uni0041", 1) == 3488 && PS_namepool_count() == PS_NAME_POOL_LIMIT;
            std::exit(refused && known ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
