// Name ids: computed ones, the pool, and round trips.
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

#include "kernel_fixture.h"
#include "ps/runner.h"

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

// The pool grows as names come, up to its bound; the next new text is
// posted and refused, never given another name's id, and what makes names
// from content raises "limitcheck", while known names and computed ids
// still work. Run in a child process, whose full pool no other test sees.
class PsNamePoolDeathTest : public Kernel {};

// Fills the pool to its bound and exits 0 when every check held.
[[noreturn]] void fill_pool_and_check() {
    pstest::MessageCapture messages;
    const int32_t first = PS_intern("pool-limit-0", 1);
    std::set<int32_t> ids;
    int32_t id = first;
    for (size_t i = 1; id != PS_NAME_POOL_FULL; ++i) {
        if (!ids.insert(id).second) std::exit(2);  // a name merged into another
        id = PS_intern(("pool-limit-" + std::to_string(i)).c_str(), 1);
    }
    const bool grew = PS_namepool_count() == PS_NAME_POOL_LIMIT && ids.size() > 40000;
    const bool refused = PS_intern("one-too-many", 1) == PS_NAME_POOL_FULL && PS_intern("one-too-many", -1) == -1 &&
                         messages.contains("ERROR: Name Pool overfull on: one-too-many");
    const bool known = PS_intern("pool-limit-0", 1) == first && PS_intern("AB", 1) == 58 * 1 + 2 &&
                       PS_intern("uni0041", 1) == 3488 && PS_namepool_count() == PS_NAME_POOL_LIMIT;
    // Each way content makes a name: the scanner, cvn, and string or real
    // keys of def and put.
    const bool limitcheck = PS_runstring("/a-new-literal-name") == PSE_limitcheck &&
                            PS_runstring("a-new-executable-name") == PSE_limitcheck &&
                            PS_runstring("(new-by-cvn) cvn") == PSE_limitcheck &&
                            PS_runstring("(new-by-def) 1 def") == PSE_limitcheck &&
                            PS_runstring("1 dict (new-by-put) 1 put") == PSE_limitcheck &&
                            PS_runstring("1 dict 0.125 1 put") == PSE_limitcheck &&
                            PS_runstring("/pool-limit-0 cvx pop 1 dict /pool-limit-1 1 put") == 0;
    std::exit(grew && refused && known && limitcheck ? 0 : 1);
}

TEST_F(PsNamePoolDeathTest, PoolRefusesNamesBeyondItsBound) {
    EXPECT_EXIT(fill_pool_and_check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
