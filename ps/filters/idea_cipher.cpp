/*
 * Expands a 128-bit key into 52 subkeys and passes data through the cipher in separate eight-byte
 * blocks. Both directions share idea_block: deciphering only hands it a schedule of inverse
 * subkeys in reverse round order, itself computed from the encryption schedule. IDEA_Encrypt and
 * IDEA_Decrypt read words and write bytes through run_blocks, while idea_decrypt_in_place works on
 * one byte buffer; all three overwrite their schedules before returning.
 */
#include "ps/filters/idea_cipher.h"

#include <cstring>

namespace pellix::ps {
namespace {

// Multiplication modulo 65537, where the word 0 stands for 65536.
uint16_t mul(uint16_t a, uint16_t b) {
    uint32_t x = a ? a : 65536u;
    uint32_t y = b ? b : 65536u;
    // With both words 0 this is 65536 * 65536 = 2^32, which needs the 64-bit product; it reduces
    // to 1.
    uint64_t product = uint64_t(x) * y % 65537u;
    return static_cast<uint16_t>(product);  // 65536 becomes 0
}

// Multiplicative inverse modulo 65537 (0 and 1 are their own).
uint16_t mul_inverse(uint16_t a) {
    if (a <= 1)
        return a;
    // 65537 is prime: a^(65537 - 2) is the inverse.
    uint64_t result = 1, base = a, exponent = 65535;
    while (exponent) {
        if (exponent & 1)
            result = result * base % 65537u;
        base = base * base % 65537u;
        exponent >>= 1;
    }
    return static_cast<uint16_t>(result);
}

uint16_t add_inverse(uint16_t a) { return static_cast<uint16_t>(0x10000u - a); }

// Writes through a volatile pointer, since a compiler may drop plain stores to an array about to
// go out of scope.
void volatile_wipe(IdeaSchedule& schedule) {
    volatile uint16_t* p = schedule.data();
    for (std::size_t i = 0; i < schedule.size(); ++i)
        p[i] = 0;
}

void run_blocks(const uint16_t* in, unsigned char* out, int words, const IdeaSchedule& schedule) {
    for (int i = 0; i < words; i += 4) {
        // Zeroed for each block, so 5 words give a second block of one word and three zeros, 16
        // bytes out in all.
        std::array<uint16_t, 4> block{};
        for (int j = 0; j < 4 && i + j < words; ++j)
            block[std::size_t(j)] = in[i + j];
        idea_block(block, schedule);
        for (int j = 0; j < 4; ++j) {
            *out++ = static_cast<unsigned char>(block[std::size_t(j)] & 0xFF);
            *out++ = static_cast<unsigned char>(block[std::size_t(j)] >> 8);
        }
    }
}

}  // namespace

IdeaSchedule idea_encryption_schedule(const IdeaKey& key) {
    IdeaSchedule z{};
    std::memcpy(z.data(), key.data(), sizeof key);
    // Each further group of eight words is the previous group rotated left
    // by 25 bits.
    for (std::size_t j = 8; j < z.size(); ++j) {
        std::size_t group = (j / 8 - 1) * 8;
        std::size_t i = j % 8;
        // z[8] is the low 7 bits of z[1] followed by the top 9 bits of z[2]; the % 8 wraps within
        // the group, so z[14] takes z[7] and z[0].
        uint16_t hi = z[group + (i + 1) % 8];
        uint16_t lo = z[group + (i + 2) % 8];
        z[j] = static_cast<uint16_t>((hi << 9) | (lo >> 7));
    }
    return z;
}

IdeaSchedule idea_decryption_schedule(const IdeaSchedule& z) {
    IdeaSchedule d{};
    // Round r of decryption undoes round 9 - r of encryption.
    for (int r = 0; r <= 8; ++r) {
        const uint16_t* e = &z[std::size_t(6 * (8 - r))];
        uint16_t* out = &d[std::size_t(6 * r)];
        out[0] = mul_inverse(e[0]);
        // The middle addition subkeys change places in the inner rounds.
        bool inner = r > 0 && r < 8;
        // idea_block exchanges x2 and x3 after each round but undoes the last exchange, so only
        // rounds 1 to 7 meet these subkeys crossed.
        out[1] = add_inverse(e[inner ? 2 : 1]);
        out[2] = add_inverse(e[inner ? 1 : 2]);
        out[3] = mul_inverse(e[3]);
        if (r < 8) {
            // These two are used unchanged, for the reason given in idea_block; round 0 takes
            // z[46] and z[47].
            const uint16_t* before = &z[std::size_t(6 * (7 - r))];
            out[4] = before[4];
            out[5] = before[5];
        }
    }
    return d;
}

void idea_block(std::array<uint16_t, 4>& block, const IdeaSchedule& z) {
    uint16_t x1 = block[0], x2 = block[1], x3 = block[2], x4 = block[3];
    const uint16_t* k = z.data();
    for (int round = 0; round < 8; ++round, k += 6) {
        x1 = mul(x1, k[0]);
        x2 = static_cast<uint16_t>(x2 + k[1]);
        x3 = static_cast<uint16_t>(x3 + k[2]);
        x4 = mul(x4, k[3]);
        // x1 and x3 are both XORed with t2 below, x2 and x4 both with t1, so these two differences
        // survive the round and deciphering recomputes the same t1 and t2.
        uint16_t t1 = mul(static_cast<uint16_t>(x1 ^ x3), k[4]);
        uint16_t t2 = mul(static_cast<uint16_t>(t1 + (x2 ^ x4)), k[5]);
        t1 = static_cast<uint16_t>(t1 + t2);
        x1 ^= t2;
        x4 ^= t1;
        uint16_t swap = static_cast<uint16_t>(x2 ^ t1);
        x2 = static_cast<uint16_t>(x3 ^ t2);
        x3 = swap;
    }
    // The output transformation undoes the last swap.
    block[0] = mul(x1, k[0]);
    block[1] = static_cast<uint16_t>(x3 + k[1]);
    block[2] = static_cast<uint16_t>(x2 + k[2]);
    block[3] = mul(x4, k[3]);
}

void IDEA_Encrypt(const uint16_t* in, unsigned char* out, const IdeaKey& key, int words) {
    IdeaSchedule z = idea_encryption_schedule(key);
    run_blocks(in, out, words, z);
    volatile_wipe(z);
}

void IDEA_Decrypt(const uint16_t* in, unsigned char* out, const IdeaKey& key, int words) {
    IdeaSchedule z = idea_encryption_schedule(key);
    IdeaSchedule d = idea_decryption_schedule(z);
    run_blocks(in, out, words, d);
    volatile_wipe(z);
    volatile_wipe(d);
}

std::size_t idea_decrypt_in_place(unsigned char* data, std::size_t length, const IdeaKey& key) {
    // Length 13 gives 16, with three zero bytes filled in; a multiple of 8 stays as it is.
    const std::size_t whole = (length + 7) / 8 * 8;
    std::memset(data + length, 0, whole - length);
    IdeaSchedule z = idea_encryption_schedule(key);
    IdeaSchedule d = idea_decryption_schedule(z);
    for (std::size_t i = 0; i < whole; i += 8) {
        std::array<uint16_t, 4> block;
        for (std::size_t j = 0; j < 4; ++j)
            block[j] = static_cast<uint16_t>(data[i + 2 * j] | (data[i + 2 * j + 1] << 8));
        idea_block(block, d);
        for (std::size_t j = 0; j < 4; ++j) {
            data[i + 2 * j] = static_cast<unsigned char>(block[j] & 0xFF);
            data[i + 2 * j + 1] = static_cast<unsigned char>(block[j] >> 8);
        }
    }
    volatile_wipe(z);
    volatile_wipe(d);
    return whole;
}

}  // namespace pellix::ps
