// The IDEA block cipher (64-bit blocks, 128-bit key, 8 rounds), used for
// the enciphered VM files of the installation and offered to PostScript.
// Blocks are four 16-bit words stored low byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellix::ps {

using IdeaKey = std::array<uint16_t, 8>;
using IdeaSchedule = std::array<uint16_t, 52>;

IdeaSchedule idea_encryption_schedule(const IdeaKey& key);
IdeaSchedule idea_decryption_schedule(const IdeaSchedule& encryption);

// Runs one block through the cipher with the given schedule.
void idea_block(std::array<uint16_t, 4>& block, const IdeaSchedule& schedule);

// ECB over `words` 16-bit words: blocks of four, a final partial block
// padded with zero words; every block is written whole (8 bytes, low byte
// first) to `out`, which must hold 8 * ceil(words / 4) bytes.
void IDEA_Encrypt(const uint16_t* in, unsigned char* out, const IdeaKey& key, int words);
void IDEA_Decrypt(const uint16_t* in, unsigned char* out, const IdeaKey& key, int words);

// Deciphers `length` bytes in place as whole blocks; a final partial block
// is padded with zero bytes, so `data` must have room for length rounded up
// to a multiple of 8. Returns that rounded length.
std::size_t idea_decrypt_in_place(unsigned char* data, std::size_t length, const IdeaKey& key);

}  // namespace pellix::ps
