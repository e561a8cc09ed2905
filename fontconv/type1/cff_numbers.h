// Numbers in CFF DICT data (Adobe Technical Note 5176, table 3 and
// section 5): integers in their shortest form, reals as packed nibbles.
#pragma once

#include <cstdint>
#include <vector>

// Appends an integer operand; returns the bytes written (1, 2, 3 or 5).
int CFF_PutInt(int32_t value, std::vector<uint8_t>* buffer);

// Appends a real operand printed with "%g": byte 30, then a nibble per
// character, ended by 0xf. A character that has no nibble ("+" of an
// exponent) gives "CFF_AddF: Invalid float '<text>'" on the standard error
// stream and the nibble 0. Returns the bytes written.
int CFF_AddF(std::vector<uint8_t>* buffer, double value);

// An operator: one byte, or 12 and the second byte for escaped ones
// (given as 1200 + x).
void CFF_PutOperator(int op, std::vector<uint8_t>* buffer);
constexpr int CFF_ESCAPED_OP = 1200;
