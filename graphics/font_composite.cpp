// Decoding the strings of composite (Type 0) fonts by FMapType (PostScript
// Language Reference, section 5.10.1).
#include <cstdio>

#include "graphics/font_record.h"
#include "graphics/report.h"

namespace {

// EscChar, ShiftIn or ShiftOut, looked up on first use: false after the
// message when the font lacks it.
bool special_byte(FontRecord* r, int32_t* slot, const char* key) {
    // A negative slot means not looked up yet. The stored value is masked to 0 .. 255, so one
    // successful lookup serves all later calls.
    if (*slot >= 0) return true;
    PSObject* o = Font_Lookup(r->dict, key);
    if (!o || PS_typeof(*o) != PS_INTEGER) {
        Graphics_Report("ERROR: Wrong or missed composite font key: ", key);
        return false;
    }
    *slot = o->value.integer & 0xFF;
    return true;
}

// The first byte of SubsVector is the code length less one; range sizes of that length follow, one
// per font. With the bytes 0, 64, 128 a code of 80 lies past the first range and gives font 1,
// code 80 - 64 = 16.
const uint8_t* decode_subs_vector(FontRecord* r, const uint8_t* p, const uint8_t* end, int32_t* font, int32_t* code) {
    if (PS_typeof(r->subs_vector) != PS_STRING) {
        PSObject* o = Font_Lookup(r->dict, "SubsVector");
        if (!o || PS_typeof(*o) != PS_STRING || o->length < 1) {
            Graphics_Report("ERROR: Wrong or missed composite font key: ", "SubsVector");
            return end;
        }
        r->subs_vector = *o;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(r->subs_vector.value.string);
    uint32_t length = r->subs_vector.length;
    int n = s[0] + 1;
    // A code cut short ends the string, with font and code left unwritten.
    if (end - p < n) return end;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    uint32_t base = 0;
    int32_t number = 0;
    // A value past the last range leaves the loop with number equal to the count of ranges: with
    // sizes 64 and 128, 200 gives font 2, code 200 - 192 = 8.
    for (uint32_t at = 1; at + static_cast<uint32_t>(n) <= length; at += static_cast<uint32_t>(n)) {
        uint32_t range = 0;
        for (int i = 0; i < n; ++i) range = range << 8 | s[at + static_cast<uint32_t>(i)];
        if (v >= base && v - base < range) break;
        ++number;
        base += range;
    }
    *font = number;
    *code = static_cast<int32_t>(v - base);
    return p + n;
}

}  // namespace

const uint8_t* Font_DecodeComposite(FontRecord* r, const uint8_t* p, const uint8_t* end, int32_t* font,
                                    int32_t* code) {
    if (p >= end) return end;
    switch (r->fmap_type) {
    case 2:  // 8/8
        if (end - p < 2) return end;
        *font = p[0];
        *code = p[1];
        return p + 2;
    case 4:  // 1/7
        *font = p[0] >> 7;
        *code = p[0] & 0x7F;
        return p + 1;
    // Nine bits of font, seven of code: the bytes 1 and 0x85 give font 1 * 2 + 1 = 3, code 5.
    case 5:  // 9/7
        if (end - p < 2) return end;
        *font = p[0] * 2 + (p[1] >> 7);
        *code = p[1] & 0x7F;
        return p + 2;
    case 9:  // two-byte codes, the font unchanged
        if (end - p < 2) return end;
        *code = p[0] * 256 + p[1];
        return p + 2;
    case 3:    // escape
    case 7: {  // double escape
        if (!special_byte(r, &r->esc_char, "EscChar")) return end;
        // Escapes may follow one another, and the last one wins. The font is written only on an
        // escape, so the caller must keep it between calls. With escape 255, the bytes 255 2 65
        // give font 2, code 65.
        while (p < end && *p == r->esc_char) {
            if (end - p < 2) return end;
            // A doubled escape reaches the fonts from 256 on: 255 255 3 gives font 259.
            if (r->fmap_type == 7 && p[1] == r->esc_char) {
                if (end - p < 3) return end;
                *font = 256 + p[2];
                p += 3;
            } else {
                *font = p[1];
                p += 2;
            }
        }
        if (p >= end) return end;
        *code = *p;
        return p + 1;
    }
    case 8:  // shift
        if (!special_byte(r, &r->shift_in, "ShiftIn") || !special_byte(r, &r->shift_out, "ShiftOut")) return end;
        // Shift bytes yield no character. They set the font, which holds for later calls until the
        // next shift, even when the string ends right after them.
        for (; p < end; ++p) {
            if (*p == r->shift_in) *font = 0;
            else if (*p == r->shift_out) *font = 1;
            else break;
        }
        if (p >= end) return end;
        *code = *p;
        return p + 1;
    case 6:
        return decode_subs_vector(r, p, end, font, code);
    default: {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", r->fmap_type);
        // Decoding goes on bytewise with the font unchanged, so the caller still moves forward.
        Graphics_Report("ERROR-CompositeFont: Unsupported FMapType = ", digits);
        *code = *p;
        return p + 1;
    }
    }
}

// Goes in two steps: the font number picks an element of Encoding, and that integer picks the font
// in FDepVector. With Encoding [0 2], font number 1 means element 2 of FDepVector. An index out of
// range or an element of the wrong type gives null.
PSDict* Font_Descendant(const FontRecord* root, int32_t font_number) {
    const PSObject& encoding = root->composite_encoding;
    if (font_number < 0 || static_cast<uint32_t>(font_number) >= encoding.length) return nullptr;
    const PSObject& index = encoding.value.array[font_number];
    if (PS_typeof(index) != PS_INTEGER || index.value.integer < 0 ||
        static_cast<uint32_t>(index.value.integer) >= root->fdep_vector.length)
        return nullptr;
    const PSObject& font = root->fdep_vector.value.array[index.value.integer];
    return PS_typeof(font) == PS_DICT ? font.value.dict : nullptr;
}
