/*
 * Hands out blocks by moving a fill mark through fixed chunks. A single block cannot be given
 * back: CollectionFreeAll ends the life of all of them. A refused request is reported and gives a
 * null pointer, which CollectionCopy passes on to its caller.
 */
#include "apps/guidara/collection_alloc.h"

#include "apps/guidara/report.h"

#include <cstring>
#include <new>
#include <string>

namespace guidara {

void* CollectionAlloc(CollectionArena& arena, long size, long count) {
    long long request = 0;
    bool overflow = __builtin_mul_overflow(static_cast<long long>(size), static_cast<long long>(count), &request);
    if (overflow || request <= 0 || request > static_cast<long long>(kCollectionChunkSize)) {
        std::string detail = std::to_string(size) + " x " + std::to_string(count) + " = " +
                             (overflow ? std::string("overflow") : std::to_string(request));
        ReportMessage("PS ERROR: VM Range check in allocation ", detail.c_str());
        return nullptr;
    }
    constexpr std::size_t align = alignof(std::max_align_t);
    // Rounds up to the alignment: with 16, a request of 20 takes 32. The chunk size must stay a
    // multiple of the alignment, or a rounded request could exceed even a new chunk.
    std::size_t bytes = (static_cast<std::size_t>(request) + align - 1) & ~(align - 1);
    for (auto chunk = arena.chunks.rbegin(); chunk != arena.chunks.rend(); ++chunk) {
        if (kCollectionChunkSize - chunk->used >= bytes) {
            void* block = chunk->memory.get() + chunk->used;
            chunk->used += bytes;
            return block;
        }
    }
    if (arena.chunks.size() >= kCollectionChunkLimit) {
        ReportMessage("PS ERROR: VM Memory allocation out VM chunk limit");
        return nullptr;
    }
    CollectionChunk chunk;
    chunk.memory.reset(new (std::nothrow) char[kCollectionChunkSize]);
    if (!chunk.memory) {
        ReportMessage("PS ERROR: VM Allocation request to system failed");
        return nullptr;
    }
    chunk.used = bytes;
    void* block = chunk.memory.get();
    // The move hands over only the pointer, so this block and those given out earlier keep their
    // addresses when the vector grows.
    arena.chunks.push_back(std::move(chunk));
    return block;
}

void CollectionFreeAll(CollectionArena& arena) { arena.chunks.clear(); }

const char* CollectionCopy(CollectionArena& arena, const char* text, std::size_t length) {
    auto* copy = static_cast<char*>(CollectionAlloc(arena, static_cast<long>(length) + 1, 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

}  // namespace guidara
