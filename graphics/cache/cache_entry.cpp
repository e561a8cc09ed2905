/*
 * Turns index entries into little-endian bytes and back, and decides whether a stored entry can
 * stand in for a requested one. Decoding checks the lengths and string ends before it fills
 * anything in, so rejected bytes leave the caller's entry unchanged.
 */
#include "graphics/cache/cache_entry.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "graphics/cache/little_endian.h"

// The caller must keep the strings short enough for the 16-bit length field; two of
// CACHE_STRING_LIMIT bytes give 60 + 4097 + 4097 = 8254.
void CacheEntry_Encode(const CacheEntry& entry, uint8_t* out) {
    put_u16(out, static_cast<uint16_t>(entry.length()));
    put_u16(out + 2, entry.file_number);
    put_u32(out + 4, entry.time);
    put_u32(out + 8, entry.size);
    put_u32(out + 12, entry.source_time);
    put_u32(out + 16, entry.draw_ms);
    put_u32(out + 20, entry.width);
    put_u32(out + 24, entry.height);
    for (int i = 0; i < 8; ++i) put_u32(out + 28 + 4 * i, static_cast<uint32_t>(entry.corners[i]));
    uint8_t* text = out + CACHE_ENTRY_FIXED;
    std::memcpy(text, entry.source.c_str(), entry.source.size() + 1);
    std::memcpy(text + entry.source.size() + 1, entry.key.c_str(), entry.key.size() + 1);
}

bool CacheEntry_Decode(const uint8_t* data, std::size_t available, CacheEntry* entry, std::size_t* length) {
    if (available < CACHE_ENTRY_FIXED + 2) return false;
    const std::size_t n = get_u16(data);
    if (n < CACHE_ENTRY_FIXED + 2 || n > available) return false;
    // Both strings must end inside the entry, the second on its last byte.
    const char* text = reinterpret_cast<const char*>(data + CACHE_ENTRY_FIXED);
    const std::size_t text_bytes = n - CACHE_ENTRY_FIXED;
    const void* first_nul = std::memchr(text, 0, text_bytes);
    if (!first_nul) return false;
    const std::size_t source_length = static_cast<const char*>(first_nul) - text;
    // For the text abc, NUL, de, NUL, text_bytes is 7 and source_length 3, so key_length is 2. If
    // the first NUL is also the last byte, this subtraction wraps, but the next condition then
    // rejects the entry before memchr can use the result.
    const std::size_t key_length = text_bytes - source_length - 2;
    if (source_length + 1 >= text_bytes || text[text_bytes - 1] != 0 ||
        std::memchr(text + source_length + 1, 0, key_length) != nullptr)
        return false;
    entry->file_number = get_u16(data + 2);
    entry->time = get_u32(data + 4);
    entry->size = get_u32(data + 8);
    entry->source_time = get_u32(data + 12);
    entry->draw_ms = get_u32(data + 16);
    entry->width = get_u32(data + 20);
    entry->height = get_u32(data + 24);
    for (int i = 0; i < 8; ++i) entry->corners[i] = static_cast<int32_t>(get_u32(data + 28 + 4 * i));
    entry->source.assign(text, source_length);
    entry->key.assign(text + source_length + 1, key_length);
    *length = n;
    return true;
}

// Width, height, times and file number are not compared, so the stored picture may differ slightly
// in size from the request.
bool CacheEntry_Matches(const CacheEntry& stored, const CacheEntry& request) {
    if (stored.length() != request.length()) return false;
    if (strcasecmp(stored.source.c_str(), request.source.c_str()) != 0 ||
        strcasecmp(stored.key.c_str(), request.key.c_str()) != 0)
        return false;
    // Widening to 64 bits keeps the difference of two extreme corners from overflowing; 99 matches
    // 100, 98 does not.
    for (int i = 0; i < 8; ++i)
        if (std::abs(static_cast<int64_t>(stored.corners[i]) - request.corners[i]) > 1) return false;
    return true;
}
