/*
 * Builds a charstring in the OutBuffer of the FontSubset. CS_StartOutput resets the position and
 * writes the leading bytes, CS_PutOp then moves operands from the stack into the output ahead of
 * their command, and CS_SealedString copies the result into a new string. The buffer stays plain
 * throughout, since only the copy is enciphered, so a caller can still cut back or lift out what
 * was written.
 */
#include "fontconv/type1/charstring_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fontconv/type1/charstring_cipher.h"
#include "ps/composite.h"
#include "ps/message.h"

int32_t CS_Round(float value) {
    // A div by zero can leave an infinity or NaN on the stack, and neither has an integer value.
    if (!std::isfinite(value)) return 0;
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain
    // floor(value + 0.5) would give -2.
    double r = value < 0 ? -std::floor(-static_cast<double>(value) + 0.5) : std::floor(value + 0.5);
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

void CS_PutByte(FontSubset* s, int byte) {
    if (s->OutPosition >= s->OutEnd) {
        // Once for the charstring, not for each byte that is dropped.
        if (!s->OutCut) PS_Message("ERROR: CharString is too long - will be truncated", nullptr);
        s->OutCut = true;
        return;
    }
    s->OutBuffer[s->OutPosition++] = static_cast<uint8_t>(byte);
}

void CS_PutNumber(FontSubset* s, int32_t v) {
    if (v >= -107 && v <= 107) {
        CS_PutByte(s, v + 139);
    } else if (v >= 108 && v <= 1131) {
        // For 1000 the remainder is 892, written as 250 124; -1000 becomes 254 124.
        CS_PutByte(s, 247 + (v - 108) / 256);
        CS_PutByte(s, (v - 108) % 256);
    } else if (v >= -1131 && v <= -108) {
        CS_PutByte(s, 251 + (-v - 108) / 256);
        CS_PutByte(s, (-v - 108) % 256);
    } else if (!s->Type2Numbers) {
        uint32_t u = static_cast<uint32_t>(v);
        CS_PutByte(s, 255);
        for (int shift = 24; shift >= 0; shift -= 8) CS_PutByte(s, (u >> shift) & 0xFF);
    } else if (v >= -32768 && v <= 32767) {
        // Type 2 reads a leading 255 as a 16.16 fixed number, so wider integers take the 28 form
        // with two bytes, high byte first.
        uint32_t u = static_cast<uint16_t>(v);
        CS_PutByte(s, CS_SHORTINT);
        CS_PutByte(s, (u >> 8) & 0xFF);
        CS_PutByte(s, u & 0xFF);
    } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", v);
        PS_Message("CFF-ERROR: Can't pack too large integer ", digits);
        // 139 encodes 0, which keeps the operand count the command expects.
        CS_PutByte(s, 139);
    }
}

void CS_PutOp(FontSubset* s, int32_t n, int command) {
    if (s->StackCount < n) {
        char text[48];
        std::snprintf(text, sizeof text, "%d < %d [%d]", s->StackCount, n, command);
        PS_Message("PDF-FontLoader Error stack underflow ", text);
        n = s->StackCount;
    }
    // Only the top n operands are written, deepest first: with 10 20 30 and n = 2, 20 30 goes out
    // and 10 stays.
    for (int32_t i = s->StackCount - n; i < s->StackCount; ++i) CS_PutNumber(s, CS_Round(s->Stack[i]));
    s->StackCount -= n;
    if (command >= CS_ESCAPED) {
        CS_PutByte(s, CS_ESCAPE);
        CS_PutByte(s, command - CS_ESCAPED);
    } else {
        CS_PutByte(s, command);
    }
}

void CS_StartOutput(FontSubset* s) {
    s->OutPosition = 0;
    s->OutCut = false;
    int32_t lead = FontSubset_LeadBytes(s);
    size_t text_length = std::strlen(FONT_SUBSET_LEAD);
    for (int32_t i = 0; i < lead; ++i) CS_PutByte(s, FONT_SUBSET_LEAD[i % text_length]);
}

PSObject CS_SealedString(const FontSubset* s, const uint8_t* bytes, int32_t length) {
    PSObject string = PS_newstring(static_cast<uint32_t>(length));
    if (!string.value.string) return string;
    std::memcpy(string.value.string, bytes, static_cast<size_t>(length));
    if (s->LenIV >= 0) CS_Encrypt(reinterpret_cast<uint8_t*>(string.value.string), length);
    string.type = USED_STRING;
    return string;
}
