// The kernel's message output.
#include <string>

#include "kernel_fixture.h"

using namespace pstest;

namespace {

// Checks how message texts are sorted into kinds, how a program's path becomes a message prefix,
// and that a hook gets text and suffix as one message.
TEST(PsMessage, KindComesFromTheText) {
    EXPECT_EQ(PS_MessageKind("Run the job ERROR"), 2);
    // WARNING ahead of ERROR gives 4, not the 2 of a bare ERROR.
    EXPECT_EQ(PS_MessageKind("a WARNING and an ERROR"), 4);
    EXPECT_EQ(PS_MessageKind("ERROR: x"), 5);
    EXPECT_EQ(PS_MessageKind("plain"), 1);
}

TEST(PsMessage, PrefixIsCutBeforeTheExtensionGoes) {
    char out[64];
    PS_FormatMessagePrefix("/usr/bin/scrivla.exe", out, sizeof out);
    EXPECT_STREQ(out, "scrivla: ");
    // Backslashes end folder names too, and both extensions go.
    PS_FormatMessagePrefix("C:\\tex\\marlet.bin.exe", out, sizeof out);
    EXPECT_STREQ(out, "marlet: ");
    // 31 characters: the cut at 29 removes ".x" before the dot is looked for.
    PS_FormatMessagePrefix("/x/abcdefghijklmnopqrstuvwxyzABC.x", out, sizeof out);
    EXPECT_STREQ(out, "abcdefghijklmnopqrstuvwxyzABC: ");
}

TEST(PsMessage, HookReceivesTextAndSuffix) {
    MessageCapture messages;
    PS_Message("first ", "second");
    // A null suffix adds nothing to the text.
    PS_Message("alone", nullptr);
    ASSERT_EQ(messages.lines().size(), 2u);
    EXPECT_EQ(messages.lines()[0], "first second");
    EXPECT_EQ(messages.lines()[1], "alone");
}

}  // namespace
