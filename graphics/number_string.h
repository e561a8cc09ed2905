// Encoded number strings: a string of the binary object form (byte 149, a
// representation byte, a 16-bit count, then the numbers) that operators
// taking an array of numbers also take in its place.
#pragma once

#include <cstdint>
#include <vector>

// Whether the bytes begin as an encoded number string.
bool NumberString_Is(const uint8_t* bytes, uint32_t length);

// The numbers of an encoded number string into *out. False when the
// representation is unknown or the string is shorter than its count says.
bool NumberString_Decode(const uint8_t* bytes, uint32_t length, std::vector<float>* out);
