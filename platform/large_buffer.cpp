#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace pellix::platform {

namespace {

// The huge page size of x86-64 and most arm64 kernels; where pages are
// another size the advice only costs this much address space.
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

}  // namespace

std::unique_ptr<LargeBuffer> LargeBuffer::make(std::size_t size) {
    if (size == 0 || size > SIZE_MAX - HUGE_PAGE) return nullptr;
    // The kernel backs only whole aligned huge pages: the mapping is one
    // huge page longer, and the buffer starts at its first boundary.
    const std::size_t mapped = size + HUGE_PAGE;
    void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const auto start = (reinterpret_cast<std::uintptr_t>(mapping) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    auto* data = reinterpret_cast<unsigned char*>(start);
    // Only advice: a kernel without huge pages keeps the small ones.
    madvise(data, size, MADV_HUGEPAGE);
    return std::unique_ptr<LargeBuffer>(new LargeBuffer(mapping, mapped, data, size));
}

LargeBuffer::~LargeBuffer() { munmap(mapping_, mapped_); }

}  // namespace pellix::platform
