/*
 * Init shuffles the table by the key, and each NextByte advances that state, so a message's bytes
 * must pass in order.
 */
#include "writers/rc4.h"

#include <utility>

void RC4_Init(RC4State* state, const uint8_t* key, int key_length) {
    for (int k = 0; k < 256; ++k) state->s[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // Short keys repeat; key_length must be at least 1.
        j = static_cast<uint8_t>(j + state->s[k] + key[k % key_length]);
        std::swap(state->s[k], state->s[j]);
    }
    state->i = state->j = 0;
}

uint8_t RC4_NextByte(RC4State* state, uint8_t byte) {
    state->i = static_cast<uint8_t>(state->i + 1);
    state->j = static_cast<uint8_t>(state->j + state->s[state->i]);
    std::swap(state->s[state->i], state->s[state->j]);
    return byte ^ state->s[static_cast<uint8_t>(state->s[state->i] + state->s[state->j])];
}
