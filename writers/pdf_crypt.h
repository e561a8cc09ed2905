// PDF standard encryption, security handler revision 2: 40-bit RC4 keys
// derived from the owner and user passwords, per-object keys, and the
// "PDFCryptEncode" output filter through which stream data reaches the
// file. One document at a time, program-wide.
#pragma once

#include <cstdint>

#include "ps/stream.h"
#include "writers/rc4.h"

struct PDFCryptState {
    bool enabled = false;
    bool set_up = false;
    uint8_t owner[64] = {};
    int owner_length = 0;
    uint8_t user[64] = {};
    int user_length = 0;
    int32_t P = 0;
    uint8_t file_id[16] = {};
    uint8_t O[32] = {};
    uint8_t U[32] = {};
    uint8_t file_key[5] = {};
    char id_text[2][33] = {};  // the two elements of the trailer's /ID
    char O_text[65] = {};
    char U_text[65] = {};
    int last_object = 0;
    uint8_t object_key[16] = {};
    RC4State strings{};  // state A: strings and buffers
    RC4State stream{};   // state B: the output filter
};

extern PDFCryptState PDFCrypt;

// At every document start: nothing enabled, nothing set up.
void PDFCrypt_Reset();
// Enables encryption with the passwords (each cut to 63 bytes) and the
// permission value, unless the document is already set up.
void PDFCrypt_SetPasswords(const uint8_t* owner, int owner_length, const uint8_t* user, int user_length, int32_t P);
// The file ID (seeded by the time in seconds), O, U and the file key.
void PDFCrypt_Init();
// Keys state A afresh for object n (setting up first when needed).
void PDFCrypt_ObjectKey(int n);
// The byte XORed with the next byte of state A.
uint8_t PDFCrypt_CryptByte(uint8_t byte);
// Encrypts the buffer in place for object n: its length, or 0 when
// encryption is off or the length is not positive.
int PDFCrypt_EncryptBuffer(int n, uint8_t* buffer, int length);
// A write-only filter over target that encrypts for object n: 0 with the
// new slot in *index, or "limitcheck" without a free slot.
int32_t PDFCrypt_OpenFilter(PSStream* target, int n, int* index);
// The filter's flush: its buffer through state B into the target; 0, or
// -1 when it has no target.
int PDFCrypt_FlushFilter(PSStream* s);
