// RC4, the stream cipher of PDF standard encryption.
#pragma once

#include <cstdint>

struct RC4State {
    uint8_t s[256];
    uint8_t i, j;
};

// The key schedule; both counters start at 0.
void RC4_Init(RC4State* state, const uint8_t* key, int key_length);
// One step: the byte XORed with the next byte of the key stream.
uint8_t RC4_NextByte(RC4State* state, uint8_t byte);
