#include "fontconv/type1/glyph_width.h"

#include <algorithm>
#include <vector>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/font_subset.h"
#include "graphics/font_record.h"

namespace {

// Looked up for every glyph whose width the writer registers.
FontKey kCharStrings{"CharStrings"};
FontKey kPrivate{"Private"};
FontKey klenIV{"lenIV"};

constexpr int OPERANDS = 24;  // the Type 1 format's operand limit

int32_t lenIV_of(PSDict* font) {
    PSObject* priv = Font_Lookup(font, kPrivate);
    PSObject* lenIV = priv && PS_typeof(*priv) == PS_DICT ? Font_Lookup(priv->value.dict, klenIV) : nullptr;
    return lenIV && PS_typeof(*lenIV) == PS_INTEGER ? lenIV->value.integer : 4;
}

// hsbw and sbw come first; a width may be written as a quotient (div).
// Width found: true; another command first: false; the bytes ran out
// first: *ran_out.
bool width_from(const std::vector<uint8_t>& plain, float* width, bool* ran_out) {
    float stack[OPERANDS];
    int count = 0;
    size_t position = 0;
    CharStringToken token;
    *ran_out = false;
    while (CharString_NextToken(plain, &position, &token)) {
        if (token.is_number) {
            if (count == OPERANDS) return false;
            stack[count++] = token.number;
        } else if (token.command == CS_DIV && count >= 2 && stack[count - 1] != 0) {
            stack[count - 2] /= stack[count - 1];
            --count;
        } else if (token.command == CS_HSBW && count >= 2) {
            *width = stack[count - 1];
            return true;
        } else if (token.command == CS_SBW && count >= 4) {
            *width = stack[count - 2];
            return true;
        } else {
            return false;
        }
    }
    *ran_out = true;
    return false;
}

// The bytes deciphered first: enough for the width of every font seen,
// where deciphering whole glyphs took most of the time fonts are
// registered in.
constexpr int32_t WIDTH_PREFIX = 48;

}  // namespace

bool Type1_GlyphWidth(PSDict* font, int32_t name, float* width) {
    PSObject* charstrings = Font_Lookup(font, kCharStrings);
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) return false;
    PSObject* glyph = PS_lookup(charstrings->value.dict, name);
    if (!glyph || PS_typeof(*glyph) != PS_STRING) return false;
    const int32_t lenIV = lenIV_of(font), length = static_cast<int32_t>(glyph->length);
    // The cipher runs from the first byte on, so a prefix deciphers as the
    // whole would; only a width cut off by its end needs the rest.
    const int32_t prefix = std::min(length, std::max(lenIV, 0) + WIDTH_PREFIX);
    std::vector<uint8_t> plain;
    bool ran_out = false;
    if (CharString_Decrypt(FontSubset_Bytes(*glyph), prefix, lenIV, &plain) && width_from(plain, width, &ran_out))
        return true;
    if (!ran_out || prefix == length) return false;
    return CharString_Decrypt(FontSubset_Bytes(*glyph), length, lenIV, &plain) && width_from(plain, width, &ran_out);
}
