// A document that makes one complaint millions of times: each kind is
// shown a few times, then counted, and the counts are told.
#include <gtest/gtest.h>

#include <string>

#include "dvi/dvi_color_stack.h"
#include "dvi/dvi_message.h"
#include "message_capture.h"

namespace {

TEST(MessageFlood, AFloodOfColourPushesIsCountedNotPrinted)
{
    DVI_Message_Summary();
    MessageCapture capture;
    DVI_ColorStack stack;
    constexpr int kPushes = 200000;
    for (int i = 0; i < kPushes; ++i)
        DVI_Color_Special(&stack, "push gray 0");
    // The stack is full after 31 pushes; each later one overflows.
    const int overflows = kPushes - 31;
    EXPECT_EQ(capture.count("WARNING: Color Stack Overflow"), DVI_MESSAGES_SHOWN + 5)
        << "shown, then counted at 11, 100, 1000, 10000 and 100000";
    EXPECT_TRUE(capture.contains("WARNING: Color Stack Overflow (100000 times so far; further ones are counted"));
    DVI_Message_Summary();
    EXPECT_TRUE(capture.contains("WARNING: Color Stack Overflow (" + std::to_string(overflows) + " times in all)"))
        << capture.messages.back();
    // The counts start afresh.
    DVI_Color_Special(&stack, "push gray 0");
    EXPECT_EQ(capture.messages.back(), "WARNING: Color Stack Overflow");
    DVI_Message_Summary();
}

// Complaints that differ only in their details (after the second ": ")
// are one kind; other messages are never held back.
TEST(MessageFlood, KindsAreTheTextBeforeTheDetailsAndNotesAreAllShown)
{
    DVI_Message_Summary();
    MessageCapture capture;
    for (int i = 0; i < 50; ++i) {
        DVI_Message("WARNING: missing color specification in special: color " + std::to_string(i));
        DVI_Message("Define Font: cmr" + std::to_string(i));
    }
    EXPECT_EQ(capture.count("WARNING: missing color specification in special: "), DVI_MESSAGES_SHOWN);
    EXPECT_EQ(capture.count("Define Font: "), 50);
    DVI_Message_Summary();
    EXPECT_TRUE(capture.contains("WARNING: missing color specification in special (50 times in all)"));
}

}  // namespace
