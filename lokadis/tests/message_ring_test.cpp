/*
 * Posts messages with LKDMessage and reads them back from the shared ring through LKDGetMessages
 * and the counters of LKDMsgInfo. Tests that check totals first set the counters to zero, because
 * posts of earlier tests remain counted. The row without a prefix needs the program name to be
 * still lokadis_tests, which an LKDReady call would change.
 */
#include "lokadis/lokadis.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Stored {
    std::string text;
    unsigned kind;
    unsigned red, green, blue;
};

// The returned pointer leads to the text inside a stored record, whose four bytes before it are
// red, green, blue and kind. The result copies them all, so a later post cannot alter it.
Stored newest() {
    const char* texts[1];
    EXPECT_EQ(LKDGetMessages(texts, 1), 1);
    const auto* t = reinterpret_cast<const unsigned char*>(texts[0]);
    return {texts[0], t[-1], t[-4], t[-3], t[-2]};
}

// Writes through the pointer into the live counters. The stored count is left alone, since it
// tells how many messages the ring holds.
LKDMsgCounters reset_counters() {
    LKDMsgCounters* counters = LKDMsgInfo();
    counters->posted = counters->warnings = counters->errors = 0;
    return *counters;
}

struct PostCase {
    const char* name;
    std::optional<std::string> prefix;  // none: the program's own name
    std::string text;
    int kind;
    std::string stored;
    unsigned kind_byte;
    int warnings, errors;
    friend void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }
};

class PostTest : public ::testing::TestWithParam<PostCase> {};

TEST_P(PostTest, StoresTextKindAndCounts) {
    const PostCase& c = GetParam();
    reset_counters();
    ASSERT_EQ(LKDMessage(c.prefix ? c.prefix->c_str() : nullptr, c.text.c_str(), c.kind), 1);
    Stored s = newest();
    EXPECT_EQ(s.text, c.stored);
    EXPECT_EQ(s.kind, c.kind_byte);
    const LKDMsgCounters* counters = LKDMsgInfo();
    EXPECT_EQ(counters->posted, 1);
    EXPECT_EQ(counters->warnings, c.warnings);
    EXPECT_EQ(counters->errors, c.errors);
}

// Prefix and text share 100 characters, so 60 and 60 keep the whole prefix and 40 of the text.
// Kind 0x104 is stored as its low byte 4, yet counts as no warning because the full value is
// compared. A colour kind is stored as 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Ring, PostTest,
    ::testing::Values(
        PostCase{"PrefixAndTextCutTo100", std::string(60, 'p'), std::string(60, 't'), 1,
                 std::string(60, 'p') + std::string(40, 't'), 1, 0, 0},
        PostCase{"LongPrefixAloneCut", std::string(130, 'p'), "lost", 2, std::string(100, 'p'), 2, 0, 0},
        PostCase{"NullPrefixIsProgramName", std::nullopt, "x", 4, "lokadis_testsx", 4, 1, 0},
        PostCase{"ErrorCounted", "E: ", "bad", 5, "E: bad", 5, 0, 1},
        PostCase{"OnlyExactKindCounts", "", "high bits", 0x104, "high bits", 4, 0, 0},
        PostCase{"UnclassifiedStaysZero", "", "ERROR: later", 0, "ERROR: later", 0, 0, 0},
        PostCase{"ColourIsNeitherWarningNorError", "", "blue", LKD_COLOUR_KIND(0x33, 0x66, 0xCC), "blue", 0xFF, 0,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ring, ColourBytesPrecedeTheKind) {
    ASSERT_EQ(LKDMessage("", "tinted", LKD_COLOUR_KIND(0x33, 0x66, 0xCC)), 1);
    Stored s = newest();
    EXPECT_EQ(s.kind, 0xFFu);
    EXPECT_EQ(s.red, 0x33u);
    EXPECT_EQ(s.green, 0x66u);
    EXPECT_EQ(s.blue, 0xCCu);
}

TEST(Ring, ProgramNameFromReady) {
    ASSERT_EQ(LKDReady("Scrivla"), 1);
    ASSERT_EQ(LKDMessage(nullptr, ": up", 2), 1);
    EXPECT_EQ(newest().text, "Scrivla: up");
    // The program name is cut to 63 characters, and the empty text leaves it alone in the message.
    LKDReady(std::string(80, 'n').c_str());
    ASSERT_EQ(LKDMessage(nullptr, "", 1), 1);
    EXPECT_EQ(newest().text, std::string(63, 'n'));
}

TEST(Ring, KeepsThe1024NewestNewestFirst) {
    reset_counters();
    for (int i = 0; i < 1030; ++i)
        ASSERT_EQ(LKDMessage("", ("m" + std::to_string(i)).c_str(), 1), 1);
    std::vector<const char*> texts(1030);
    ASSERT_EQ(LKDGetMessages(texts.data(), 1030), 1024);
    // Of m0 to m1029 the six oldest are gone: texts[0] is m1029 and texts[1023] is m6.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(std::string(texts[i]), "m" + std::to_string(1029 - i)) << "at " << i;
    const LKDMsgCounters* counters = LKDMsgInfo();
    // The stored count stops at the ring's size, while posted goes on counting the overwritten
    // messages.
    EXPECT_EQ(counters->stored, 1024);
    EXPECT_EQ(counters->posted, 1030);
    EXPECT_EQ(LKDGetMessages(texts.data(), 3), 3);
    EXPECT_EQ(LKDGetMessages(texts.data(), 0), 0);
}

}  // namespace
