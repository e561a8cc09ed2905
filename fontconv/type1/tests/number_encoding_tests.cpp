// Numbers as charstrings and CFF DICTs encode them.
#include <gtest/gtest.h>

#include "fontconv/type1/cff_numbers.h"
#include "fontconv/type1/charstring_writer.h"
#include "fontconv/type1/tests/type1_test_support.h"

using namespace type1_tests;

namespace {

using Bytes = std::vector<uint8_t>;

class NumberEncoding : public Type1Test {
protected:
    // Rewinding OutPosition makes the bytes of each call start at the beginning of the buffer, and
    // the returned vector is a copy that outlives the next call.
    Bytes Written(int32_t value, bool type2) {
        subset_.OutPosition = 0;
        subset_.Type2Numbers = type2;
        CS_PutNumber(&subset_, value);
        return Bytes(subset_.OutBuffer, subset_.OutBuffer + subset_.OutPosition);
    }
};

TEST_F(NumberEncoding, CharstringNumbersInTheirShortestForm) {
    // One byte holds value + 139, for -107 to 107. Two bytes reach 1131 = (250 - 247) * 256 + 255
    // + 108. Beyond that, Type 1 takes 255 and four bytes, Type 2 takes 28 and two bytes.
    const struct {
        int32_t value;
        bool type2;
        Bytes bytes;
    } cases[] = {
        {0, false, {139}},          {-107, false, {32}},          {107, false, {246}},
        {108, false, {247, 0}},     {1131, false, {250, 255}},    {-108, false, {251, 0}},
        {-1131, false, {254, 255}}, {1132, false, {255, 0, 0, 4, 108}},
        {-40000, false, {255, 0xFF, 0xFF, 0x63, 0xC0}},
        {1132, true, {28, 4, 108}}, {-32768, true, {28, 0x80, 0}}, {1131, true, {250, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.value, c.type2), c.bytes) << c.value << " type2 " << c.type2;
}

TEST_F(NumberEncoding, Type2NumberBeyondSixteenBitsBecomesZeroWithAMessage) {
    // 139 is the encoding of 0, so the operator still finds its full number of operands.
    EXPECT_EQ(Written(40000, true), Bytes{139});
    EXPECT_TRUE(gtest_graphics::MessagesContain("CFF-ERROR: Can't pack too large integer 40000"));
}

TEST_F(NumberEncoding, OperandsAreRoundedHalfAwayFromZero) {
    const struct {
        float value;
        int32_t rounded;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.4f, 0}, {1e12f, INT32_MAX}, {-1e12f, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(CS_Round(c.value), c.rounded) << c.value;
    // Infinity gives 0, whereas the large finite values above stop at the ends of the int32_t
    // range.
    EXPECT_EQ(CS_Round(1.0f / 0.0f), 0) << "a division by zero in a font gives no undefined conversion";
}

TEST_F(NumberEncoding, PutOpWritesTheTopOperandsBottomFirstAndEscapes) {
    for (float v : {1.0f, 2.0f, 3.0f}) FontSubset_Push(&subset_, v);
    // Only the top two operands, 2 and 3, are written, as 141 and 142, and the 1 stays on the
    // stack. Codes from 32 up are escaped: 48 becomes 12 and 48 - 32 = 16.
    CS_PutOp(&subset_, 2, 48);  // callothersubr
    EXPECT_EQ(Bytes(subset_.OutBuffer, subset_.OutBuffer + subset_.OutPosition), (Bytes{141, 142, 12, 16}));
    EXPECT_EQ(subset_.StackCount, 1);
    // One operand is left where three are asked for; after the message the stack is empty, so the
    // leftover can't reach a later operator.
    CS_PutOp(&subset_, 3, 8);
    EXPECT_TRUE(gtest_graphics::MessagesContain("PDF-FontLoader Error stack underflow 1 < 3 [8]"));
    EXPECT_EQ(subset_.StackCount, 0);
}

TEST_F(NumberEncoding, FullOutputBufferDropsBytesWithAMessage) {
    // One byte is free but 500 needs two, so the position has to stop at OutEnd and not run past
    // it.
    subset_.OutPosition = subset_.OutEnd - 1;
    CS_PutNumber(&subset_, 500);
    EXPECT_EQ(subset_.OutPosition, subset_.OutEnd);
    EXPECT_TRUE(gtest_graphics::MessagesContain("ERROR: CharString is too long - will be truncated"));
}

TEST(CFFNumbers, DictIntegers) {
    const struct {
        int32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {139}}, {1131, {0xfa, 0xff}}, {1132, {0x1c, 0x04, 0x6c}}, {-1131, {0xfe, 0xff}},
        {100000, {0x1d, 0x00, 0x01, 0x86, 0xa0}}, {-32768, {0x1c, 0x80, 0x00}}, {-32769, {0x1d, 0xff, 0xff, 0x7f, 0xff}},
    };
    // The return value is the number of bytes appended, which a caller can add up to offsets.
    for (const auto& c : cases) {
        Bytes b;
        EXPECT_EQ(CFF_PutInt(c.value, &b), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(b, c.bytes) << c.value;
    }
}

TEST(CFFNumbers, DictRealsAsNibbles) {
    // After 0x1e each digit is its own nibble, a is the point, c is E-, e is the minus sign and f
    // ends the number. -2.25 gives e 2 a 2 5 f; an odd count is filled up with one more f, as in 1
    // 0 0 0 f f for 1000.
    const struct {
        double value;
        Bytes bytes;
    } cases[] = {
        {0.5, {0x1e, 0x0a, 0x5f}}, {-2.25, {0x1e, 0xe2, 0xa2, 0x5f}}, {1e-05, {0x1e, 0x1c, 0x05, 0xff}},
        {0.04379, {0x1e, 0x0a, 0x04, 0x37, 0x9f}}, {1000, {0x1e, 0x10, 0x00, 0xff}},
    };
    for (const auto& c : cases) {
        Bytes b;
        CFF_AddF(&b, c.value);
        EXPECT_EQ(b, c.bytes) << c.value;
    }
}

TEST(CFFNumbers, ExponentWithPlusSignHasNoNibble) {
    Bytes b;
    testing::internal::CaptureStderr();
    CFF_AddF(&b, 1e+20);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CFF_AddF: Invalid float '1e+20'"), std::string::npos);
    // The nibbles are 1 b 0 2 0 f: the plus sign leaves a 0 behind, and 1E020 still reads as the
    // same value.
    EXPECT_EQ(b, (Bytes{0x1e, 0x1b, 0x02, 0x0f}));
}

}  // namespace
