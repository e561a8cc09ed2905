// A large buffer is zeroed, writable to its last byte, aligned for huge
// pages, and refused when no size or an impossible one is asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/large_buffer.h"

namespace {

using pellix::platform::LargeBuffer;

TEST(LargeBuffer, StartsZeroedAlignedAndWritableToItsEnd) {
    const std::size_t size = 1240 * 4 * 1600;  // a page image at 144 dpi
    std::unique_ptr<LargeBuffer> buffer = LargeBuffer::make(size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size(), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % (2 << 20), 0u);
    EXPECT_EQ(buffer->data()[0], 0);
    EXPECT_EQ(buffer->data()[size - 1], 0);
    std::memset(buffer->data(), 0xFF, size);
    EXPECT_EQ(buffer->data()[size - 1], 0xFF);
}

TEST(LargeBuffer, NoSizeAndAnImpossibleSizeAreRefused) {
    EXPECT_EQ(LargeBuffer::make(0), nullptr);
    EXPECT_EQ(LargeBuffer::make(SIZE_MAX - 100), nullptr);
    EXPECT_EQ(LargeBuffer::make(SIZE_MAX / 2), nullptr) << "more than the address space";
}

}  // namespace
