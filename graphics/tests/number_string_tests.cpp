// Encoded number strings as xshow, yshow and xyshow take them in place of
// a number array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/number_string.h"

namespace {

// Returns whatever the decoder wrote, even when it refuses the string; callers must look at ok to
// know which it was.
std::vector<float> decoded(const std::string& bytes, bool* ok) {
    std::vector<float> out;
    *ok = NumberString_Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              &out);
    return out;
}

TEST(NumberStrings, EveryRepresentationDecodes) {
    // Each string is the byte 0x95, a representation byte, a two-byte count and the numbers. The
    // count follows the byte order of the numbers, so two is 00 02 or 02 00. Lengths are given
    // explicitly because the zero bytes would otherwise end the string early. For the fixed forms,
    // 0x001E8000 / 65536 = 30.5 and 0x0005 / 4 = 1.25.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<float> numbers;
    } cases[] = {
        {"32-bit integers, high byte first", std::string("\x95\x00\x00\x02\x00\x00\x00\x28\xFF\xFF\xFF\xF6", 12),
         {40, -10}},
        {"32-bit fixed, 16 fraction bits", std::string("\x95\x10\x00\x01\x00\x1E\x80\x00", 8), {30.5f}},
        {"16-bit fixed, 2 fraction bits", std::string("\x95\x22\x00\x02\x00\x05\xFF\xFE", 8), {1.25f, -0.5f}},
        {"16-bit integers, low byte first", std::string("\x95\xA0\x02\x00\x28\x00\xE2\xFF", 8), {40, -30}},
        {"IEEE real, high byte first", std::string("\x95\x30\x00\x01\x41\xC8\x00\x00", 8), {25}},
        {"IEEE real, low byte first", std::string("\x95\xB0\x01\x00\x00\x00\x20\x41", 8), {10}},
        {"no numbers", std::string("\x95\x20\x00\x00", 4), {}},
    };
    for (const auto& c : cases) {
        bool ok = false;
        // Exact comparison works because all the expected numbers are exact in binary.
        EXPECT_EQ(decoded(c.bytes, &ok), c.numbers) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(NumberStrings, MalformedStringsAreRefused) {
    // The count is checked against the bytes present: three 16-bit numbers need six bytes after
    // the header where only four follow, and one 32-bit number needs four where three follow.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a plain string", "abcd"},
        {"shorter than its header", std::string("\x95\x20\x00", 3)},
        {"fewer numbers than its count", std::string("\x95\x20\x00\x03\x00\x01\x00\x02", 8)},
        {"a count past the end by a byte", std::string("\x95\x00\x00\x01\x00\x00\x00", 7)},
        {"an unknown representation", std::string("\x95\x32\x00\x01\x00\x00\x00\x00", 8)},
    };
    for (const auto& c : cases) {
        bool ok = true;
        decoded(c.bytes, &ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

}  // namespace
