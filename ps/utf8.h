// Conversions between UTF-8 and 16-bit text.
#pragma once

#include <cstdint>

// Decodes length bytes into at most capacity - 1 units and ends out with
// 0; returns the units written. Lead bytes from 0xC0 on announce 1 to 5
// trailing bytes, taken without checking them; characters above 0xFFFF
// keep their low 16 bits. A sequence running past the end is not read
// beyond it: its bytes are taken one by one.
int UTF8_ToUnicode(const unsigned char* bytes, int length, uint16_t* out, int capacity);

// Encodes n units (one byte below 0x80, two below 0x800, else three) and
// ends out with NUL; a unit whose bytes and the NUL do not fit ends the
// conversion. Returns the bytes written, the NUL not counted.
int UTF8_FromUnicode(const uint16_t* units, int n, char* out, int capacity);
