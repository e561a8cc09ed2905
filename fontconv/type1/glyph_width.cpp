#include "fontconv/type1/glyph_width.h"

#include <vector>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/font_subset.h"

namespace {

constexpr int OPERANDS = 24;  // the Type 1 format's operand limit

int32_t lenIV_of(PSDict* font) {
    PSObject* priv = FontSubset_Lookup(font, "Private");
    PSObject* lenIV = priv && PS_typeof(*priv) == PS_DICT ? FontSubset_Lookup(priv->value.dict, "lenIV") : nullptr;
    return lenIV && PS_typeof(*lenIV) == PS_INTEGER ? lenIV->value.integer : 4;
}

}  // namespace

bool Type1_GlyphWidth(PSDict* font, int32_t name, float* width) {
    PSObject* charstrings = FontSubset_Lookup(font, "CharStrings");
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) return false;
    PSObject* glyph = PS_lookup(charstrings->value.dict, name);
    if (!glyph || PS_typeof(*glyph) != PS_STRING) return false;
    std::vector<uint8_t> plain;
    if (!CharString_Decrypt(FontSubset_Bytes(*glyph), static_cast<int32_t>(glyph->length), lenIV_of(font), &plain))
        return false;
    // hsbw and sbw come first; a width may be written as a quotient (div).
    float stack[OPERANDS];
    int count = 0;
    size_t position = 0;
    CharStringToken token;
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
    return false;
}
