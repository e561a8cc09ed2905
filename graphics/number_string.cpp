#include "graphics/number_string.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t HOMOGENEOUS_NUMBER_ARRAY = 149;

// Representations 0-127 store high-order bytes first, 128-255 the same
// kinds low-order first.
uint32_t read_unsigned(const uint8_t* at, int bytes, bool low_first) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | at[low_first ? bytes - 1 - i : i];
    return v;
}

}  // namespace

bool NumberString_Is(const uint8_t* bytes, uint32_t length) {
    return length >= 4 && bytes[0] == HOMOGENEOUS_NUMBER_ARRAY;
}

bool NumberString_Decode(const uint8_t* bytes, uint32_t length, std::vector<float>* out) {
    if (!NumberString_Is(bytes, length)) return false;
    const bool low_first = bytes[1] >= 128;
    const int kind = bytes[1] & 127;
    const uint32_t count = read_unsigned(bytes + 2, 2, low_first);
    // 0-31: 32-bit fixed point with that many fraction bits; 32-47: 16-bit
    // fixed point with kind - 32 of them; 48: a 32-bit IEEE real; 49: a
    // real as this machine stores it (IEEE, in its own byte order).
    int size = 0;
    if (kind < 32 || kind == 48 || kind == 49)
        size = 4;
    else if (kind < 48)
        size = 2;
    else
        return false;
    if (length - 4 < static_cast<uint64_t>(count) * size) return false;
    out->clear();
    out->reserve(count);
    const uint8_t* at = bytes + 4;
    for (uint32_t i = 0; i < count; ++i, at += size) {
        float f;
        if (kind == 49) {
            std::memcpy(&f, at, sizeof f);
            out->push_back(f);
            continue;
        }
        const uint32_t raw = read_unsigned(at, size, low_first);
        if (kind == 48) {
            std::memcpy(&f, &raw, sizeof f);
            out->push_back(f);
        } else if (size == 4) {
            out->push_back(static_cast<float>(std::ldexp(static_cast<double>(static_cast<int32_t>(raw)), -kind)));
        } else {
            out->push_back(static_cast<float>(std::ldexp(static_cast<double>(static_cast<int16_t>(raw)), -(kind - 32))));
        }
    }
    return true;
}
