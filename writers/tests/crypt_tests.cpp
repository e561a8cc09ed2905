// MD5 and RC4 against their published test vectors, and the standard
// security handler's values: O, U, passwords and per-object key streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "writers/md5.h"
#include "writers/pdf_crypt.h"
#include "writers/rc4.h"

namespace {

// Two lowercase digits for each byte, so digests and key values compare as text and a failed check
// prints them readably. The buffer of three holds the two digits and the terminating zero that
// snprintf adds.
std::string hex(const uint8_t* bytes, int n) {
    std::string out;
    char pair[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string md5_of(const std::string& text) {
    uint8_t digest[16];
    MD5_Digest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    return hex(digest, 16);
}

const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The order matters: passwords are refused once a document is set up, so without the reset a
// second call in the same test would keep the first call's values. Init comes last because O, U
// and the file key depend on the passwords and on the permissions, here -4.
void set_up(const char* owner, const char* user) {
    PDFCrypt_Reset();
    PDFCrypt_SetPasswords(bytes(owner), static_cast<int>(std::strlen(owner)), bytes(user),
                          static_cast<int>(std::strlen(user)), -4);
    PDFCrypt_Init();
}

TEST(Md5, Rfc1321TestSuite) {
    // MD5 appends one marker byte and an eight-byte length. For 55 bytes that makes 55 + 1 + 8 =
    // 64, exactly one block, while 56 bytes spill into a second. The 80-byte text fills more than
    // a block by itself.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 55 and 56 bytes: the length still fits the first block, and no longer.
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(md5_of(text), digest) << text.size() << " bytes";
}

TEST(Rc4, PublishedVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        // Each vector needs a fresh state, because every byte drawn from the key stream advances
        // it.
        RC4State state;
        RC4_Init(&state, bytes(c.key), static_cast<int>(std::strlen(c.key)));
        uint8_t out[64];
        const int n = static_cast<int>(std::strlen(c.plain));
        for (int i = 0; i < n; ++i) out[i] = RC4_NextByte(&state, static_cast<uint8_t>(c.plain[i]));
        EXPECT_EQ(hex(out, n), c.cipher) << c.key;
    }
}

TEST(PdfCrypt, EmptyOwnerPasswordStandsForTheUserPassword) {
    set_up("", "user");
    const std::string empty_owner = hex(PDFCrypt.O, 32);
    set_up("user", "user");
    EXPECT_EQ(hex(PDFCrypt.O, 32), empty_owner);
    // A different owner password must change O; otherwise the equality above would also hold for
    // code that ignored the owner password.
    set_up("other", "user");
    EXPECT_NE(hex(PDFCrypt.O, 32), empty_owner);
}

TEST(PdfCrypt, LongPasswordsKeepSixtyThreeBytesAndCountThirtyTwo) {
    const std::string seventy(70, 'p');
    set_up("", seventy.c_str());
    EXPECT_EQ(PDFCrypt.user_length, 63);
    // Reading the field as a C string also checks that a zero follows the 63rd byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(PDFCrypt.user)), std::string(63, 'p'));
    const std::string O_long = hex(PDFCrypt.O, 32);
    // The key algorithm pads or cuts a password to 32 bytes, so 70 and 32 letters of the same kind
    // must give the same O, although 63 are stored.
    set_up("", std::string(32, 'p').c_str());
    EXPECT_EQ(hex(PDFCrypt.O, 32), O_long);
}

// U of revision 2 is the padding string encrypted with the file key, so
// decrypting U with that key must give the padding back.
TEST(PdfCrypt, UserKeyDecryptsToThePadding) {
    set_up("owner", "user");
    RC4State state;
    // Revision 2 uses a 40-bit key, hence five bytes. RC4 XORs with its key stream, so the same
    // routine encrypts and decrypts.
    RC4_Init(&state, PDFCrypt.file_key, 5);
    uint8_t plain[32];
    for (int i = 0; i < 32; ++i) plain[i] = RC4_NextByte(&state, PDFCrypt.U[i]);
    EXPECT_EQ(hex(plain, 32), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
    EXPECT_EQ(std::string(PDFCrypt.U_text), hex(PDFCrypt.U, 32));
    // A newly written file carries the same identifier twice.
    EXPECT_EQ(std::string(PDFCrypt.id_text[0]), std::string(PDFCrypt.id_text[1]));
    EXPECT_EQ(std::strlen(PDFCrypt.id_text[0]), 32u);
}

TEST(PdfCrypt, EveryStringOfAnObjectStartsItsKeyStreamAfresh) {
    set_up("owner", "user");
    uint8_t first[8] = "abcdefg", second[8] = "abcdefg", other[8] = "abcdefg";
    EXPECT_EQ(PDFCrypt_EncryptBuffer(9, first, 7), 7);
    EXPECT_EQ(PDFCrypt_EncryptBuffer(9, second, 7), 7);
    EXPECT_EQ(PDFCrypt_EncryptBuffer(10, other, 7), 7);
    // Were the key stream carried on from one call to the next, the second buffer would come out
    // different.
    EXPECT_EQ(hex(first, 7), hex(second, 7));
    // The object number goes into the key, so the same text in object 10 must not look like that
    // in object 9.
    EXPECT_NE(hex(first, 7), hex(other, 7));
    // Guards the equality above, which untouched buffers would pass too.
    EXPECT_NE(hex(first, 7), hex(reinterpret_cast<const uint8_t*>("abcdefg"), 7));
}

TEST(PdfCrypt, NothingIsEncryptedWhenDisabled) {
    PDFCrypt_Reset();
    uint8_t buffer[4] = {1, 2, 3, 4};
    // Reset without Init leaves encryption off: the call reports 0 bytes encrypted and leaves the
    // buffer as it was.
    EXPECT_EQ(PDFCrypt_EncryptBuffer(5, buffer, 4), 0);
    EXPECT_EQ(hex(buffer, 4), "01020304");
    set_up("o", "u");
    EXPECT_EQ(PDFCrypt_EncryptBuffer(5, buffer, 0), 0);
}

TEST(PdfCrypt, PasswordsAreFixedOnceTheDocumentIsSetUp) {
    set_up("owner", "user");
    const std::string O = hex(PDFCrypt.O, 32);
    // This call comes after Init and must be ignored: P stays -4 instead of becoming 0.
    PDFCrypt_SetPasswords(bytes("x"), 1, bytes("y"), 1, 0);
    EXPECT_EQ(PDFCrypt.P, -4);
    EXPECT_EQ(hex(PDFCrypt.O, 32), O);
}

}  // namespace
