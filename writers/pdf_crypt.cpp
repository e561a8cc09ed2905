/*
 * Derives the keys of an encrypted document and runs its bytes through RC4. Everything works on
 * one global state: passwords are stored first, and the first request for an object key derives
 * the file ID, O, U and the file key if that has not been done. Strings then go through state A,
 * while stream data collects in the filter's buffer and passes through state B into the target on
 * a flush. Both states start from the object key but advance separately.
 */
#include "writers/pdf_crypt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ps/errors.h"
#include "ps/vm.h"
#include "writers/md5.h"

PDFCryptState PDFCrypt;

namespace {

// The padding string of the standard security handler.
const uint8_t padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                             0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                             0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The password fields hold 64 bytes; the last one is kept for the terminating zero.
constexpr int PASSWORD_MAX = 63;

// The password's own bytes, then the padding; longer ones cut to 32.
void pad(const uint8_t* password, int length, uint8_t out[32]) {
    // A password of 5 bytes is followed by the first 27 of the padding; one of 40 fills all 32 and
    // takes none.
    const int own = length < 32 ? length : 32;
    std::memcpy(out, password, static_cast<size_t>(own));
    std::memcpy(out + own, padding, static_cast<size_t>(32 - own));
}

// Each step also writes a zero that the next pair overwrites, so out needs 2 * n + 1 bytes: 33 for
// the 16-byte file ID.
void hex_text(const uint8_t* bytes, int n, char* out) {
    for (int i = 0; i < n; ++i) std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
}

void rc4_buffer(const uint8_t* key, int key_length, const uint8_t* in, uint8_t* out, int n) {
    RC4State state;
    RC4_Init(&state, key, key_length);
    for (int i = 0; i < n; ++i) out[i] = RC4_NextByte(&state, in[i]);
}

void store_password(uint8_t* to, int* to_length, const uint8_t* from, int length) {
    if (length > PASSWORD_MAX - 1) length = PASSWORD_MAX;
    if (length < 0 || !from) length = 0;
    std::memcpy(to, from, static_cast<size_t>(length));
    to[length] = 0;
    *to_length = length;
}

}  // namespace

void PDFCrypt_Reset() {
    PDFCrypt.enabled = false;
    PDFCrypt.set_up = false;
    // Forgetting the object number keeps the next document from reusing an object key made from
    // this one's file key.
    PDFCrypt.last_object = 0;
}

void PDFCrypt_SetPasswords(const uint8_t* owner, int owner_length, const uint8_t* user, int user_length, int32_t P) {
    // O, U and the file key already depend on the stored values, so changing these now would put
    // them out of step.
    if (PDFCrypt.set_up) return;
    PDFCrypt.enabled = true;
    store_password(PDFCrypt.owner, &PDFCrypt.owner_length, owner, owner_length);
    store_password(PDFCrypt.user, &PDFCrypt.user_length, user, user_length);
    PDFCrypt.P = P;
}

void PDFCrypt_Init() {
    PDFCryptState& c = PDFCrypt;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (uint8_t& b : c.file_id) b = static_cast<uint8_t>(std::rand() & 0xFF);
    hex_text(c.file_id, 16, c.id_text[0]);
    hex_text(c.file_id, 16, c.id_text[1]);

    uint8_t padded_user[32], padded_owner[32], digest[16];
    pad(c.user, c.user_length, padded_user);
    // Without an owner password the user password takes its place.
    if (c.owner_length == 0)
        pad(c.user, c.user_length, padded_owner);
    else
        pad(c.owner, c.owner_length, padded_owner);
    MD5_Digest(padded_owner, 32, digest);
    rc4_buffer(digest, 5, padded_user, c.O, 32);

    uint8_t material[84];
    std::memcpy(material, padded_user, 32);
    std::memcpy(material + 32, c.O, 32);
    // P goes in low byte first, as unsigned: -4 is 0xFFFFFFFC and gives FC FF FF FF.
    for (int i = 0; i < 4; ++i) material[64 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.P) >> (8 * i));
    std::memcpy(material + 68, c.file_id, 16);
    MD5_Digest(material, sizeof material, digest);
    std::memcpy(c.file_key, digest, 5);

    rc4_buffer(c.file_key, 5, padding, c.U, 32);
    hex_text(c.O, 32, c.O_text);
    hex_text(c.U, 32, c.U_text);
    c.set_up = true;
}

void PDFCrypt_ObjectKey(int n) {
    PDFCryptState& c = PDFCrypt;
    if (!c.set_up) PDFCrypt_Init();
    if (n != c.last_object) {
        uint8_t material[10];
        std::memcpy(material, c.file_key, 5);
        // The low three bytes of the number, lowest first: object 300 (0x12C) gives 2C 01 00.
        for (int i = 0; i < 3; ++i) material[5 + i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
        material[8] = material[9] = 0;  // generation 0
        MD5_Digest(material, sizeof material, c.object_key);
        c.last_object = n;
    }
    // State A restarts even when the object is unchanged, so each string begins at the start of
    // the key stream. The key length is the 5 file key bytes plus 5 for object and generation.
    RC4_Init(&c.strings, c.object_key, 10);
}

uint8_t PDFCrypt_CryptByte(uint8_t byte) { return RC4_NextByte(&PDFCrypt.strings, byte); }

int PDFCrypt_EncryptBuffer(int n, uint8_t* buffer, int length) {
    if (!PDFCrypt.enabled || length <= 0) return 0;
    PDFCrypt_ObjectKey(n);
    for (int i = 0; i < length; ++i) buffer[i] = PDFCrypt_CryptByte(buffer[i]);
    return length;
}

int32_t PDFCrypt_OpenFilter(PSStream* target, int n, int* index) {
    const int slot = PS_newfile("PDFCryptEncode");
    if (slot < 0) return PSE_limitcheck;
    PSStream* s = PS_fileptr(slot);
    s->level = static_cast<int16_t>(PS_SaveLevel());
    s->flags = PS_STREAM_NOREAD;
    s->refill = nullptr;
    s->close = nullptr;
    s->flush = PDFCrypt_FlushFilter;
    s->source = target;
    s->source_generation = target ? target->generation : 0;
    s->start = s->cur = s->buffer;
    s->end = s->buffer + PS_STREAM_BUFFER;
    s->position_base = PS_STREAM_BUFFER;
    // The stream's key stream is its own copy, so that strings of the
    // same object encrypted meanwhile do not advance it.
    PDFCrypt_ObjectKey(n);
    // There is one state B, so opening another filter replaces the key stream of the one before.
    PDFCrypt.stream = PDFCrypt.strings;
    PDFCrypt.stream.i = PDFCrypt.stream.j = 0;
    *index = slot;
    return 0;
}

int PDFCrypt_FlushFilter(PSStream* s) {
    PSStream* target = s->source;
    if (!target) return -1;
    const int32_t n = static_cast<int32_t>(s->cur - s->start);
    for (unsigned char* p = s->start; p < s->cur; ++p) {
        const uint8_t b = RC4_NextByte(&PDFCrypt.stream, *p);
        if (target->cur < target->end)
            *target->cur++ = b;
        else
            PS_putc(target, b);
    }
    s->position_base += n;
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    return 0;
}
