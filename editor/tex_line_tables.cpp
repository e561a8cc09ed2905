/*
 * Turns a run of character codes into a byte key and looks it up in a script dictionary, searches
 * a possibly nested highlight list for the same codes, and reads entries of accent tables. The
 * dictionary and list searches change nothing in the tables they are given. The one state kept
 * here is a small cache of interned name ids, which spares repeated name tests from interning
 * again.
 */
#include "editor/tex_line_tables.h"

#include <cstring>

#include "ps/dict.h"
#include "ps/names.h"

TeXLineTables tex_linetables;

namespace {

// A command's text as bytes, for a dictionary key: codes below 256 as
// bytes, others in UTF-8.
int command_text(const uint16_t* codes, int n, char* out, int capacity) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = codes[i];
        char bytes[3];
        int count = 1;
        // Codes up to 0xFF stay single bytes, so the two-byte form starts at 0x100, not 0x80. Code
        // 0x3B1 becomes 0xCE 0xB1.
        if (c < 0x100) {
            bytes[0] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            count = 2;
        } else {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            count = 3;
        }
        // Stops before a character that does not fit whole, so a key cut at capacity never ends
        // inside a UTF-8 sequence.
        if (k + count > capacity) break;
        std::memcpy(out + k, bytes, count);
        k += count;
    }
    return k;
}

bool hilight_in(const PSObject& list, const uint16_t* codes, int n) {
    for (uint32_t i = 0; i < list.length; ++i) {
        const PSObject& e = list.value.array[i];
        switch (PS_typeof(e)) {
        case PS_STRING:
            // Lengths are compared first, so a list entry that is only a prefix of the command
            // does not match. A code above 0xFF cannot equal a string byte.
            if (e.length == static_cast<uint32_t>(n)) {
                int k = 0;
                while (k < n && static_cast<unsigned char>(e.value.string[k]) == codes[k]) ++k;
                if (k == n) return true;
            }
            break;
        case PS_UNICODESTRING:
            if (e.length == static_cast<uint32_t>(n) && std::memcmp(e.value.unicode, codes, n * 2) == 0)
                return true;
            break;
        case PS_ARRAY:
        case PS_PACKEDARRAY:
            if (hilight_in(e, codes, n)) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

}  // namespace

// The value stored under a command's text (its first capacity bytes), or
// none. Keys are interned names, so a text no name has is not looked up.
const PSObject* tex_linelookup(const PSObject& dict, const uint16_t* codes, int n, int capacity) {
    if (PS_typeof(dict) != PS_DICT || !dict.value.dict) return nullptr;
    char text[128];
    int length = command_text(codes, n, text, capacity);
    int32_t id = PS_intern_bytes(text, length, -1);
    if (id < 0) return nullptr;
    return PS_lookup(dict.value.dict, id);
}

bool tex_isname(const PSObject& o, const char* text) {
    static const char* cached_text[4];
    static int32_t cached_id[4];
    if (PS_typeof(o) != PS_NAME) return false;
    for (int i = 0; i < 4; ++i) {
        // Compares the pointer, not the characters, which is why the text must be a literal that
        // stays at its address. Once four texts are cached, a further one is interned on each
        // call.
        if (cached_text[i] == text) return o.value.word == static_cast<uint32_t>(cached_id[i]);
        if (!cached_text[i]) {
            cached_text[i] = text;
            cached_id[i] = PS_intern(text, 0);
            return o.value.word == static_cast<uint32_t>(cached_id[i]);
        }
    }
    return o.value.word == static_cast<uint32_t>(PS_intern(text, 0));
}

bool tex_isaccenttable(const PSObject& o) {
    return PS_typeof(o) == PS_STRING || PS_typeof(o) == PS_UNICODESTRING;
}
// The index is not checked, and an object that is not a string is read as a unicode string, so
// tex_isaccenttable must have accepted it first.
unsigned tex_accententry(const PSObject& o, unsigned index) {
    if (PS_typeof(o) == PS_STRING) return static_cast<unsigned char>(o.value.string[index]);
    return o.value.unicode[index];
}

int Hilight_Lookup(const uint16_t* codes, int n) {
    const PSObject& list = tex_linetables.hilight;
    if (PS_typeof(list) != PS_ARRAY && PS_typeof(list) != PS_PACKEDARRAY) return 0;
    return hilight_in(list, codes, n) ? 1 : 0;
}
