// The token form of the scanner, in which compiled VM files are read:
// every byte of the body is an index into a token table and a string pool
// that the file's header supplies. A stream whose flags have bit 0 set is
// read in this form.
//
// Header, in this order:
//   pool size   3 bytes: low byte ^ POOL_SIZE, then bits 16-23, then bits 8-15
//   pool        pool size bytes (layout below)
//   token count 2 bytes: low byte ^ TOKEN_COUNT, then the high byte
//   tokens      per token: a length byte ^ TOKEN_LENGTH, then the text,
//               each byte ^ TOKEN_TEXT; the text is scanned as PostScript
// Pool: a string count (low byte ^ POOL_COUNT, then the high byte), then
// count + 1 entries of 3 bytes (low byte ^ POOL_OFFSET, bits 16-23, bits
// 8-15), the offsets within the pool where each string starts and the
// last one ends, then the strings, each byte ^ POOL_STRING.
// Body: bytes 252-255 are '[', ']', '{' and '}'; 224-251 start a two-byte
// index (b - 224) * 256 + next; smaller bytes are the index. With N
// tokens, index / N = 0 gives token index % N executable, 1 literal, 2 its
// value through the dictionary stack, 3 and more pool string index - 3N.
#pragma once

#include <cstdint>

#include "ps/stream.h"

// The mask bytes of the format; the program that writes VM files uses the
// same values.
namespace PSTokenMask {
constexpr uint8_t POOL_SIZE = 0x5A;
constexpr uint8_t TOKEN_COUNT = 0xA5;
constexpr uint8_t TOKEN_LENGTH = 0x3C;
constexpr uint8_t TOKEN_TEXT = 0xC3;
constexpr uint8_t POOL_COUNT = 0x69;
constexpr uint8_t POOL_OFFSET = 0x96;
constexpr uint8_t POOL_STRING = 0x55;
}  // namespace PSTokenMask

// Reads the header and installs the token table and string pool (one set
// at a time; an earlier set is freed). 0, or "syntaxerror" for an empty,
// cut or inconsistent header, "VMerror", "limitcheck" without a free stream
// slot, or the scanner's error for a token text.
int32_t VM_ReadTokenHeader(PSStream* stream);

// Frees the token table and the string pool.
void VM_FreeTokenTables();
