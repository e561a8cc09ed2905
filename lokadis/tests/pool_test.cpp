/*
 * Tests a pool of strings and two fixed memory areas that the library hands out. The pool reads as
 * one run of null-terminated strings, newest first, closed by an empty one. Both pool tests clear
 * it at the start and at the end, so neither depends on what was left in it.
 */
#include "lokadis/lokadis.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> pool() {
    std::vector<std::string> strings;
    for (const char* s = LKDGetPool(); *s; s += std::strlen(s) + 1)
        strings.emplace_back(s);
    return strings;
}

TEST(Pool, NewestStringFirstUntilCleared) {
    LKDClearPool();
    EXPECT_EQ(LKDAddToPool("A"), 1);
    EXPECT_EQ(LKDAddToPool("B"), 1);
    const char* first = LKDGetPool();
    EXPECT_STREQ(first, "B");
    // "B" and its terminator take two bytes, so "A" starts at offset 2 and the closing empty
    // string at 4.
    EXPECT_STREQ(first + 2, "A");
    EXPECT_STREQ(first + 4, "");
    EXPECT_EQ(LKDAddToPool(""), 0);  // would hide every older entry
    EXPECT_EQ(LKDAddToPool(nullptr), 0);
    EXPECT_EQ(pool(), (std::vector<std::string>{"B", "A"}));
    LKDClearPool();
    EXPECT_STREQ(LKDGetPool(), "");
}

TEST(Pool, FullStoreRefusesAndKeepsThePool) {
    LKDClearPool();
    std::string big(100000, 'f');
    int added = 0;
    // A successful add returns the string's length, so any other result ends the loop.
    while (LKDAddToPool(big.c_str()) == static_cast<int>(big.size()))
        ++added;
    EXPECT_GT(added, 50);  // most of the 8,000,000 bytes
    EXPECT_EQ(pool().size(), static_cast<std::size_t>(added));
    const char* newest[1];
    ASSERT_EQ(LKDGetMessages(newest, 1), 1);
    EXPECT_NE(std::string(newest[0]).find("ERROR: too few shared memmory, extend it."), std::string::npos);
    // The refusal of a 100,000-character string leaves room for a short one; 16 is its length.
    EXPECT_EQ(LKDAddToPool("small still fits"), 16);
    LKDClearPool();
    EXPECT_TRUE(pool().empty());
}

TEST(Pool, FixedAreasAreZeroAndApart) {
    void* area = nullptr;
    int size = 0;
    ASSERT_EQ(LKDImageCacheIndexPool(&area, &size), 1);
    ASSERT_EQ(size, 32768);
    const auto* bytes = static_cast<const unsigned char*>(area);
    for (int i = 0; i < size; ++i)
        ASSERT_EQ(bytes[i], 0) << "at " << i;
    ConsoleTracking* tracking = LKDGetConsoleTracking();
    ASSERT_NE(tracking, nullptr);
    EXPECT_EQ(sizeof *tracking, 2704u);
    EXPECT_EQ(tracking->Step, 0u);
    const auto* t = reinterpret_cast<const unsigned char*>(tracking);
    // The areas may lie in either order, but one must end before the other starts.
    EXPECT_TRUE(t + sizeof *tracking <= bytes || bytes + size <= t);
}

}  // namespace
