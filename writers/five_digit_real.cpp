#include "writers/five_digit_real.h"

#include <cmath>
#include <cstdint>

namespace {

// 10^0 to 10^8, each exact in a double.
constexpr double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The value's five significant digits at decimal exponent x (-4 to 4): the
// magnitude times 10^(4 - x), an exact power, so the product is within a
// unit of its last bit (some 1e-11 below 100000) of the true one. Rounding
// it is the exact rounding unless it lies that close to a half: then
// false, and the caller's exact conversion decides.
bool digits_at(double magnitude, int x, int64_t* digits) {
    const double scaled = magnitude * POWERS[4 - x];
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    if (std::fabs(fraction - 0.5) < 1e-7) return false;
    *digits = static_cast<int64_t>(below) + (fraction > 0.5 ? 1 : 0);
    return true;
}

}  // namespace

bool PDFWrite_FiveDigitReal(double value, char* text) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e5)) return false;
    // The exponent of the rounded value, as printf chooses it: first that
    // of the value, then one up when the rounding carries to a sixth digit.
    // A wrong guess at a power's edge is caught by the digits' count.
    const double scaled = magnitude * 1e4;
    int x = 4;
    while (x > -4 && scaled < POWERS[x + 4]) --x;
    int64_t digits = 0;
    if (!digits_at(magnitude, x, &digits)) return false;
    if (digits >= 100000) {
        if (++x > 4) return false;
        if (!digits_at(magnitude, x, &digits)) return false;
    }
    if (digits < 10000 || digits >= 100000) return false;

    char* p = text;
    if (value < 0) *p++ = '-';
    char five[5];
    for (int i = 4; i >= 0; --i, digits /= 10) five[i] = static_cast<char>('0' + digits % 10);
    int last = 4;  // trailing zeros after the point are left out, as %g does
    const int whole = x >= 0 ? x + 1 : 0;
    while (last >= whole && five[last] == '0') --last;
    if (x < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > x; --i) *p++ = '0';
    }
    for (int i = 0; i <= last; ++i) {
        if (i == whole && x >= 0) *p++ = '.';
        *p++ = five[i];
    }
    *p = '\0';
    return true;
}
