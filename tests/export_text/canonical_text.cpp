/*
 * Decodes UTF-8 to code points, merges each into the one before it where SVGWrite_Composed gives a
 * composed character, and encodes the result as UTF-8 again.
 */
#include "tests/export_text/canonical_text.h"

#include <vector>

#include "writers/accent_composition.h"

namespace pellix::export_text {

namespace {

// Malformed input is not rejected: a stray continuation byte becomes a code of its own, and a
// sequence cut off by the end of the text yields the bits it has.
std::vector<char32_t> decoded(const std::string& text) {
    std::vector<char32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 A9 gives 3, then 3 << 6 | 0x29 = U+00E9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

void append_utf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | c >> 18);
        *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string composed_text(const std::string& text) {
    std::vector<char32_t> codes;
    for (char32_t c : decoded(text)) {
        // Composing with the last kept code, which may itself be composed, lets a second mark join
        // a letter that has already taken one.
        const char32_t composed = codes.empty() ? 0 : SVGWrite_Composed(codes.back(), c);
        if (composed)
            codes.back() = composed;
        else
            codes.push_back(c);
    }
    std::string out;
    for (char32_t c : codes) append_utf8(&out, c);
    return out;
}

}  // namespace pellix::export_text
