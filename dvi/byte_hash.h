// A fingerprint of bytes: FNV-1a over 64-bit words, then the bytes left.
// Quick enough for the pixels of a window of pages or the DVI bytes of a
// whole document; not for anything an adversary must not collide.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t BYTE_HASH_START = 1469598103934665603ULL;

// The hash of `count` bytes at `data` continued from `hash` (start with
// BYTE_HASH_START), so that pieces can be hashed one after another.
uint64_t Byte_Hash(const void* data, size_t count, uint64_t hash = BYTE_HASH_START);
