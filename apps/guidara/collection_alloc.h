// The collection's own allocator: the keyword table lives in chunks of
// 64,000 bytes, at most 256 of them, all freed at once when the collection
// is built again. The limits keep a flood of keyword files from taking
// more than about 16 MB.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace guidara {

struct CollectionChunk {
    std::unique_ptr<char[]> memory;
    std::size_t used = 0;
};

struct CollectionArena {
    std::vector<CollectionChunk> chunks;
};

constexpr std::size_t kCollectionChunkSize = 64000;
constexpr std::size_t kCollectionChunkLimit = 256;

// A block of size x count bytes, aligned for any record, from the newest
// chunk with room (searching back to the oldest), else from a new chunk.
// NULL with a report when the request is 0 or less or above 64,000 bytes,
// when the chunks are all used, or when the system refuses memory.
void* CollectionAlloc(CollectionArena& arena, long size, long count);

// Frees every block at once.
void CollectionFreeAll(CollectionArena& arena);

// A copy of text in the arena; NULL when it has no room.
const char* CollectionCopy(CollectionArena& arena, const char* text, std::size_t length);

}  // namespace guidara
