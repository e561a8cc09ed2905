/*
 * Converts a word between script strings and 16-bit codes. Reading picks one of three routes:
 * unicode codes as they are, bytes as they are, or UTF-8 decoding while the buffers are in that
 * mode. Writing always gives UTF-8, so a stray byte 0xE9 kept as a code comes back as the two
 * bytes C3 A9.
 */
#include "editor/spell_text.h"

#include "editor/positions.h"

namespace {

// Decodes one UTF-8 sequence starting at bytes[*i]; a malformed one gives
// its first byte as the code, so nothing is lost.
uint16_t decode_one(const unsigned char* bytes, int length, int* i) {
    unsigned char lead = bytes[*i];
    int trail = buf_utf8trail(lead);
    // A sequence cut off by the end of the word also yields just its lead byte.
    if (trail == 0 || *i + trail >= length) {
        ++*i;
        return lead;
    }
    // The mask keeps the lead's payload bits: for C3 A9, trail is 1, 0xC3 & 0x1F is 3, and the
    // loop makes 0xE9.
    unsigned code = lead & (0x3F >> trail);
    for (int k = 1; k <= trail; ++k) {
        unsigned char b = bytes[*i + k];
        if (!buf_utf8continuation(b)) {
            // Steps past the lead only, so the bytes after it are decoded afresh.
            ++*i;
            return lead;
        }
        code = (code << 6) | (b & 0x3F);
    }
    *i += trail + 1;
    // Characters beyond 16 bits have no code of their own here.
    return code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code);
}

}  // namespace

int spell_wordcodes(const PSObject& word, uint16_t codes[SPELL_MAX_CODES]) {
    int n = 0;
    if (PS_typeof(word) == PS_UNICODESTRING) {
        for (uint32_t i = 0; i < word.length && n < SPELL_MAX_CODES; ++i) codes[n++] = word.value.unicode[i];
        return n;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(word.value.string);
    int length = static_cast<int>(word.length);
    if (!buf_utf8mode()) {
        for (int i = 0; i < length && n < SPELL_MAX_CODES; ++i) codes[n++] = bytes[i];
        return n;
    }
    // decode_one moves i on by at least one byte, which ends the loop.
    for (int i = 0; i < length && n < SPELL_MAX_CODES;) codes[n++] = decode_one(bytes, length, &i);
    return n;
}

int spell_utf8(const uint16_t* codes, int n, char* out, int capacity) {
    int used = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = codes[i];
        char seq[3];
        int k;
        if (c < 0x80) {
            seq[0] = static_cast<char>(c);
            k = 1;
        } else if (c < 0x800) {
            seq[0] = static_cast<char>(0xC0 | (c >> 6));
            seq[1] = static_cast<char>(0x80 | (c & 0x3F));
            k = 2;
        } else {
            seq[0] = static_cast<char>(0xE0 | (c >> 12));
            seq[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            seq[2] = static_cast<char>(0x80 | (c & 0x3F));
            k = 3;
        }
        // Checked before copying, so out never ends in a partial character; no terminating zero is
        // added.
        if (used + k > capacity) return -1;
        for (int j = 0; j < k; ++j) out[used++] = seq[j];
    }
    return used;
}
