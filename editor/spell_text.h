// Words as 16-bit codes: the conversions between the scripts' strings and
// the codes the checker and the corrections work on.
#pragma once

#include <cstdint>

#include "ps/object.h"

constexpr int SPELL_MAX_CODES = 256;

// The codes of a string or unicode string operand: a unicode string's
// codes, a string's bytes, or the UTF-8 decoding of its bytes when the
// buffers hold UTF-8; at most SPELL_MAX_CODES. Returns the count.
int spell_wordcodes(const PSObject& word, uint16_t codes[SPELL_MAX_CODES]);

// UTF-8 form of n codes into out (capacity bytes). Returns the byte count,
// or -1 when it does not fit.
int spell_utf8(const uint16_t* codes, int n, char* out, int capacity);
