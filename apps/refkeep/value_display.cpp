/*
 * Converts values between the stored form, with control bytes around macro names, and the UTF-8
 * text on screen. DisplayValue decides once for the whole value whether it is UTF-8, then copies
 * bytes or widens each one from Latin-1. StoredValue turns guillemets back into markers.
 */
#include "apps/refkeep/value_display.h"

#include "apps/refkeep/value_rules.h"

namespace {

bool valid_utf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: C3 >> 5 is 6, so two bytes. A lone E9 asks for three and
        // fails the size test, which also keeps the inner loop in range.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

void append_latin1(std::string& out, unsigned char c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // E9 becomes C0 | 3 = C3, then 80 | 29 = A9 (all in hex).
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string DisplayValue(const std::string& stored)
{
    bool utf8 = valid_utf8(stored);
    std::string out;
    for (char c : stored) {
        if (c == MacroOpen) out += "\xC2\xAB";
        else if (c == MacroClose) out += "\xC2\xBB";
        else if (utf8) out += c;
        else append_latin1(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string StoredValue(const std::string& shown)
{
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 2, "\xC2\xAB") == 0) {
            out += MacroOpen;
            // With the loop's own step this passes both bytes of the guillemet.
            ++i;
        } else if (shown.compare(i, 2, "\xC2\xBB") == 0) {
            out += MacroClose;
            ++i;
        } else {
            out += shown[i];
        }
    }
    return out;
}
