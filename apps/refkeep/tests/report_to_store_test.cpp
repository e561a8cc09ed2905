// Refkeep's messages in the suite's message store: prefixed "Refkeep: " and
// classified by their words.
#include <gtest/gtest.h>

#include "apps/refkeep/report_message.h"
#include "lokadis/lokadis.h"

namespace {

struct KindCase {
    const char* head;
    const char* detail;
    int kind;
};

// Each case posts one report and reads back only the newest message, so what earlier cases left in
// the store does not matter.
class StoreReports : public ::testing::TestWithParam<KindCase> {};

TEST_P(StoreReports, CarryTheirKind)
{
    ReportMessage(GetParam().head, GetParam().detail);
    const char* newest[1];
    ASSERT_EQ(LKDGetMessages(newest, 1), 1);
    std::string expected = std::string("Refkeep: ") + GetParam().head + (GetParam().detail ? GetParam().detail : "");
    // The store cuts long texts, so the expected text is cut to the same limit.
    EXPECT_EQ(std::string(newest[0]), expected.substr(0, LKD_MESSAGE_TEXT_LIMIT));
    // The kind is kept in the byte just before the message text.
    EXPECT_EQ(static_cast<unsigned char>(newest[0][-1]), GetParam().kind);
}

// `Running into an ERROR` counts as a run message, so the opening word outranks an error word
// later in the text. A null detail adds nothing to the head.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreReports,
    ::testing::Values(KindCase{"Run: ", "editor", LKD_KIND_RUN},
                      KindCase{"Running into an ", "ERROR", LKD_KIND_RUN},
                      KindCase{"WARNING: ", "unclosed braces", LKD_KIND_WARNING},
                      KindCase{"SYNTAX ERROR: line 2: ", "bad", LKD_KIND_ERROR},
                      KindCase{"Loading: ", "refs.bib", LKD_KIND_PLAIN},
                      KindCase{"Preamble: ", nullptr, LKD_KIND_PLAIN}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
