/*
 * Turns character codes into glyph dictionary keys and records them per glyph. Encoding lookups go
 * through a bounds-checked element access that yields null, and a null or unusable element becomes
 * key 0. Assignment ignores 0, so a failed lookup can be passed straight on to it.
 */
#include "fontconv/truetype/ttf_glyph_keys.h"

#include <cstdio>
#include <string>

#include "ps/composite.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

const PSObject* Element(const PSObject& array, uint32_t i) {
    if (!PS_is_arraylike(array) || i >= array.length || !array.value.array) return nullptr;
    return &array.value.array[i];
}

bool IsArray(const PSObject* o) { return o && PS_is_arraylike(*o); }

PSKey NameKey(const PSObject* o) {
    // Key 0 also covers .notdef, so a two-level row holding it falls through to the uniXXXX name,
    // and a plain encoding gives the glyph no key.
    if (!o || PS_typeof(*o) != PS_NAME) return 0;
    static const int32_t notdef = PS_intern(".notdef", 0);
    int32_t id = int32_t(o->value.word);
    return id == notdef ? 0 : PSKey(id);
}

}  // namespace

PSKey TTF_CodeKey(uint32_t code, const PSObject* encoding) {
    if (!encoding) return PS_intkey(int32_t(code));
    // An array at place 0 or at 240, the row of U+F000-U+F0FF, marks a two-level encoding. In a
    // plain one, code 0xF041 takes element 0x41, which is 65.
    if (!IsArray(Element(*encoding, 0)) && !IsArray(Element(*encoding, 240))) {
        if (code < 0xF000 || code > 0xF0FF) return 0;
        return NameKey(Element(*encoding, code & 0xFF));
    }
    const PSObject* row = Element(*encoding, code >> 8);
    if (IsArray(row) && row->length == 256) {
        if (PSKey key = NameKey(Element(*row, code & 0xFF))) return key;
    }
    char name[16];
    std::snprintf(name, sizeof name, "uni%04X", code);
    return PSKey(PS_intern(name, 1));
}

std::string TTF_KeyText(PSKey key) {
    if (PS_key_is_int(key)) return std::to_string(PS_key_int(key));
    size_t length = 0;
    const char* text = PS_nametext(int32_t(key), &length);
    return std::string(text, length);
}

void TTF_AssignKey(std::vector<PSKey>* keys, uint32_t glyph, PSKey key) {
    if (!key || glyph >= keys->size()) return;
    PSKey& slot = (*keys)[glyph];
    // A glyph reached again with the same key passes silently; only a differing key is reported,
    // so the order of calls decides which key stays.
    if (slot == 0) {
        slot = key;
    } else if (slot != key) {
        std::string text = TTF_KeyText(slot) + "[" + std::to_string(glyph) + "] -> needs " + TTF_KeyText(key);
        PS_Message("Already assigned glyph ", text.c_str());
    }
}
