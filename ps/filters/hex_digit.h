// The value of a hexadecimal digit character, or -1.
#pragma once

#include <cstdint>

namespace pellix::ps {

inline int hex_digit_value(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace pellix::ps
