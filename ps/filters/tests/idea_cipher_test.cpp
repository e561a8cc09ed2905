/*
 * Checks the IDEA cipher from the single block up to whole buffers. The first tests pin the block
 * function and the key schedule to known numbers, and the later ones cover byte order, padding and
 * in-place decryption through the buffer functions. Those take plain data as 16-bit words and give
 * bytes, so the tests join byte pairs, low byte first, to compare. The random tests use fixed
 * seeds and repeat exactly.
 */
#include "ps/filters/idea_cipher.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>

using namespace pellix::ps;

namespace {

const IdeaKey kTestKey = {1, 2, 3, 4, 5, 6, 7, 8};

// The published test vector of the cipher's designers.
TEST(IdeaCipher, KnownAnswer) {
    std::array<uint16_t, 4> block = {0x0000, 0x0001, 0x0002, 0x0003};
    IdeaSchedule z = idea_encryption_schedule(kTestKey);
    idea_block(block, z);
    EXPECT_EQ(block, (std::array<uint16_t, 4>{0x11FB, 0xED2B, 0x0198, 0x6DE5}));
    // The decryption schedule is derived from the encryption schedule, not from the key.
    // idea_block works in place, so this call starts from the ciphertext checked above.
    idea_block(block, idea_decryption_schedule(z));
    EXPECT_EQ(block, (std::array<uint16_t, 4>{0x0000, 0x0001, 0x0002, 0x0003}));
}

TEST(IdeaCipher, KeyScheduleRotatesBy25Bits) {
    IdeaSchedule z = idea_encryption_schedule(kTestKey);
    // The second group: key 0001...0008 rotated left by 25 bits.
    const uint16_t second[8] = {0x0400, 0x0600, 0x0800, 0x0A00, 0x0C00, 0x0E00, 0x1000, 0x0200};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(z[std::size_t(8 + i)], second[i]) << i;
}

TEST(IdeaCipher, WordsAreStoredLowByteFirstAndPartialBlocksArePadded) {
    // 0x1234 is written 0x34 0x12; five words make two whole blocks.
    const uint16_t words[5] = {0x1234, 0, 0, 0, 0xBEEF};
    unsigned char enciphered[16];
    IDEA_Encrypt(words, enciphered, kTestKey, 5);

    unsigned char plain[16];
    std::vector<uint16_t> cipher_words(8);
    for (int i = 0; i < 8; ++i)
        cipher_words[std::size_t(i)] = static_cast<uint16_t>(enciphered[2 * i] | (enciphered[2 * i + 1] << 8));
    IDEA_Decrypt(cipher_words.data(), plain, kTestKey, 8);
    const unsigned char expected[16] = {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xEF, 0xBE, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(plain, expected, 16));
}

TEST(IdeaCipher, InPlaceDecryptionOf100BytesUses13Blocks) {
    std::mt19937 random(7);
    std::vector<uint16_t> words(50);
    for (auto& w : words)
        w = static_cast<uint16_t>(random());
    std::vector<unsigned char> data(104, 0xAA);
    IDEA_Encrypt(words.data(), data.data(), kTestKey, 50);  // 13 blocks

    std::vector<unsigned char> file(data.begin(), data.begin() + 100);
    file.resize(104, 0xCC);  // room for the padding, with junk in it
    EXPECT_EQ(idea_decrypt_in_place(file.data(), 100, kTestKey), 104u);
    // The file lost the last 4 bytes of block 13, so that block can't decipher to its original
    // words 48 and 49.
    for (std::size_t i = 0; i < 48; ++i)  // the 12 whole blocks
        ASSERT_EQ(file[2 * i] | (file[2 * i + 1] << 8), words[i]) << i;
}

TEST(IdeaCipher, RoundTripsRandomKeysAndData) {
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        IdeaKey key;
        // Zero is a special case in IDEA, whose multiplication takes it as 65536.
        for (auto& k : key)
            k = static_cast<uint16_t>(random() % 4 == 0 ? 0 : random());  // zero words too
        std::vector<uint16_t> words(1 + random() % 40);
        for (auto& w : words)
            w = static_cast<uint16_t>(random());
        // Rounded up to whole blocks of 8 bytes: 5 words need 16.
        std::vector<unsigned char> bytes((words.size() + 3) / 4 * 8);
        IDEA_Encrypt(words.data(), bytes.data(), key, int(words.size()));
        idea_decrypt_in_place(bytes.data(), bytes.size(), key);
        for (std::size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ(bytes[2 * i] | (bytes[2 * i + 1] << 8), words[i]);
    }
}

}  // namespace
