/*
 * Appends DICT operands and operators to a byte buffer. The first byte of an operand tells a
 * reader its form and length, so the integer ranges and their prefix bytes must stay matched.
 * Operands are put before the operator they belong to.
 */
#include "fontconv/type1/cff_numbers.h"

#include <cstdio>

int CFF_PutInt(int32_t v, std::vector<uint8_t>* b) {
    if (v >= -107 && v <= 107) {
        b->push_back(static_cast<uint8_t>(v + 139));
        return 1;
    }
    if (v >= 108 && v <= 1131) {
        // 1000 gives 892 after subtracting 108, hence the bytes 250 and 124. The branch for
        // negative values does the same with the magnitude, so -1000 becomes 254 and 124.
        b->push_back(static_cast<uint8_t>(247 + (v - 108) / 256));
        b->push_back(static_cast<uint8_t>((v - 108) % 256));
        return 2;
    }
    if (v >= -1131 && v <= -108) {
        b->push_back(static_cast<uint8_t>(251 + (-v - 108) / 256));
        b->push_back(static_cast<uint8_t>((-v - 108) % 256));
        return 2;
    }
    // The shifts work on the two's complement bits: -2000 is written as 28, 0xF8, 0x30.
    uint32_t u = static_cast<uint32_t>(v);
    if (v >= -32768 && v <= 32767) {
        b->insert(b->end(), {28, static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)});
        return 3;
    }
    b->insert(b->end(), {29, static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                         static_cast<uint8_t>(u)});
    return 5;
}

// "%g" keeps six significant digits. For -0.5 the nibbles are e 0 a 5 f, padded with another f,
// giving the bytes 30, 0xE0, 0xA5, 0xFF.
int CFF_AddF(std::vector<uint8_t>* b, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    std::vector<uint8_t> nibbles;
    for (const char* c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            nibbles.push_back(static_cast<uint8_t>(*c - '0'));
        } else if (*c == '.') {
            nibbles.push_back(0xa);
        } else if ((*c == 'e' || *c == 'E') && c[1] == '-') {
            nibbles.push_back(0xc);
            // Nibble 0xc stands for "e-" as a whole, so the minus sign is skipped.
            ++c;
        } else if (*c == 'e' || *c == 'E') {
            nibbles.push_back(0xb);
        } else if (*c == '-') {
            nibbles.push_back(0xe);
        } else {
            std::fprintf(stderr, "CFF_AddF: Invalid float '%s'\n", text);
            nibbles.push_back(0);
        }
    }
    nibbles.push_back(0xf);
    if (nibbles.size() % 2) nibbles.push_back(0xf);
    size_t before = b->size();
    b->push_back(30);
    for (size_t i = 0; i < nibbles.size(); i += 2) b->push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    return static_cast<int>(b->size() - before);
}

void CFF_PutOperator(int op, std::vector<uint8_t>* b) {
    if (op >= CFF_ESCAPED_OP) {
        b->push_back(12);
        b->push_back(static_cast<uint8_t>(op - CFF_ESCAPED_OP));
    } else {
        b->push_back(static_cast<uint8_t>(op));
    }
}
