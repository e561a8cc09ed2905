// MD5 as RFC 1321 gives it: 64-byte blocks, four rounds of sixteen steps,
// the message padded with 0x80, zeros and its bit length (little-endian).
#include "writers/md5.h"

#include <cstring>

namespace {

// Per-step shift amounts and the sine-derived constants of RFC 1321.
const uint32_t shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must stay within 1 to 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t rotate_left(uint32_t x, uint32_t n) { return x << n | x >> (32 - n); }

// Folds one block into state in place, so blocks must come in message order, each with 64 readable
// bytes.
void process_block(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    // Building words from single bytes gives the same result on any host byte order and needs no
    // alignment: 01 02 03 04 becomes 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round reads all sixteen words once, in its own order: here i = 16, 17, 18 picks
            // words 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // Computed before the shuffle below overwrites a and b; the unsigned sums wrap modulo
        // 2^32, as the algorithm needs.
        const uint32_t next = b + rotate_left(a + f + sines[i] + m[g], shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

// The digest is written only after the last read of data, so the two may overlap.
void MD5_Digest(const uint8_t* data, size_t length, uint8_t digest[16]) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    size_t done = 0;
    for (; length - done >= 64; done += 64) process_block(state, data + done);
    uint8_t tail[128] = {};
    const size_t rest = length - done;
    // With no bytes left over the copy is skipped, so an empty message may come with a null data.
    if (rest) std::memcpy(tail, data + done, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the eight length bytes need nine bytes: a rest of 55 just fills one block,
    // 56 takes a second.
    const size_t tail_length = rest < 56 ? 64 : 128;
    // Widened before multiplying, so a 32-bit size_t cannot overflow; 3 bytes give 24, stored as
    // 0x18 at tail[56].
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_length - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    process_block(state, tail);
    if (tail_length == 128) process_block(state, tail + 64);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(state[i] >> (8 * k));
}
