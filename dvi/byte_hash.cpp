/*
 * Folds eight-byte words, then single bytes, into a running hash; chained pieces are sure to match
 * the whole when each but the last is a multiple of eight long.
 */
#include "dvi/byte_hash.h"

#include <cstring>

uint64_t Byte_Hash(const void* data, size_t count, uint64_t hash)
{
    constexpr uint64_t PRIME = 1099511628211ULL;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        // Copied, as bytes + i may not be aligned for a uint64_t.
        std::memcpy(&word, bytes + i, sizeof word);
        hash = (hash ^ word) * PRIME;
    }
    for (; i < count; ++i)
        hash = (hash ^ bytes[i]) * PRIME;
    return hash;
}
