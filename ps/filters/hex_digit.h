// The value of a hexadecimal digit character, or -1.
#pragma once

#include <array>
#include <cstdint>

namespace pellix::ps {

// One look-up a character: the eexec and ASCIIHex decoders ask it for
// every byte of their text.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[std::size_t(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        values[std::size_t(c)] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        values[std::size_t(c)] = static_cast<int8_t>(c - 'a' + 10);
    return values;
}();

inline int hex_digit_value(uint8_t c) { return kHexDigitValues[c]; }

}  // namespace pellix::ps
