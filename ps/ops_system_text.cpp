// Text helpers: word boundaries and character translation.
#include <cstring>
#include <vector>

#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/utf8.h"
#include "ps/save.h"

namespace {

bool is_8bit(const PSObject& o) { return PS_typeof(o) == PS_STRING; }
bool is_16bit(const PSObject& o) { return PS_typeof(o) == PS_UNICODESTRING; }

}  // namespace

// text offset table findword start end bool
int32_t OP_findword(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    const PSObject& table = PS_top();
    const PSObject& offset = PS_top(1);
    const PSObject& text = PS_top(2);
    if (!is_8bit(table) || PS_typeof(offset) != PS_INTEGER || !is_8bit(text)) return PS_fail(call, PSE_typecheck);
    // One entry for each byte value, so the lookup below cannot run past the table.
    if (table.length != 256) return PS_fail(call, PSE_rangecheck);
    // A nonzero entry marks a word character. The cast keeps bytes from 128 up from becoming
    // negative indexes where char is signed.
    auto word = [&](uint32_t i) { return table.value.string[static_cast<unsigned char>(text.value.string[i])] != 0; };
    int32_t length = static_cast<int32_t>(text.length);
    int32_t at = offset.value.integer < 0 ? 0 : offset.value.integer;
    int32_t start, end;
    bool in_word;
    // At or past the end there is no character to classify, so the answer is the run of non-word
    // characters that closes the text: "ab  " at offset 4 gives 2 4 false, and "ab" at offset 2
    // gives the empty run 2 2 false.
    if (at >= length) {
        end = length;
        in_word = false;
        start = length;
        while (start > 0 && !word(static_cast<uint32_t>(start - 1))) --start;
    } else {
        // The run grows both ways while characters are of the same kind as the one at the offset.
        // With letters as word characters, "ab cd" gives 3 5 true at offset 3 and 2 3 false at
        // offset 2.
        in_word = word(static_cast<uint32_t>(at));
        start = at;
        while (start > 0 && word(static_cast<uint32_t>(start - 1)) == in_word) --start;
        end = at;
        while (end < length && word(static_cast<uint32_t>(end)) == in_word) ++end;
    }
    // These writes replace the operands that table, offset and text refer to, so they must follow
    // the last use of all three.
    PS_top(2) = PS_make_int(start);
    PS_top(1) = PS_make_int(end);
    PS_top() = PS_make_bool(in_word);
    return 0;
}

// string table translatechars string
int32_t OP_translatechars(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject& table = PS_top();
    PSObject string = PS_top(1);
    if (!is_8bit(string) || (!is_8bit(table) && !is_16bit(table))) return PS_fail(call, PSE_typecheck);
    // A 16-bit table may be longer than 256, but only its first 256 entries can be reached by a
    // byte.
    if (is_8bit(table) ? table.length != 256 : table.length < 256) return PS_fail(call, PSE_rangecheck);
    if (int32_t e = PS_stringchange(string, 0, string.length)) return PS_fail(call, e);
    for (uint32_t i = 0; i < string.length; ++i) {
        auto b = static_cast<unsigned char>(string.value.string[i]);
        // An entry of a 16-bit table keeps just its low byte: 0x0141 is stored as 0x41.
        string.value.string[i] = is_8bit(table) ? table.value.string[b] : static_cast<char>(table.value.unicode[b] & 0xFF);
    }
    --PS_ocount;
    return 0;
}

// destination source map translatechars+ destination
int32_t OP_translatecharsplus(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    const PSObject& map = PS_top();
    const PSObject& source = PS_top(1);
    PSObject destination = PS_top(2);
    bool map_ok = PS_typeof(map) == PS_INTEGER || is_8bit(map) || is_16bit(map);
    if (!map_ok || (!is_8bit(source) && !is_16bit(source)) || (!is_8bit(destination) && !is_16bit(destination)))
        return PS_fail(call, PSE_typecheck);
    if (PS_typeof(map) != PS_INTEGER && map.length != 256) return PS_fail(call, PSE_rangecheck);
    if (int32_t e = PS_stringchange(destination, 0, destination.length)) return PS_fail(call, e);
    // A table as map leaves the mode at 0, so the decoding for mode 2 and the widening for mode 1
    // apply to integer maps alone.
    int mode = PS_typeof(map) == PS_INTEGER ? map.value.integer : 0;

    // The source as a run of character codes.
    std::vector<uint32_t> codes;
    if (mode == 2 && is_8bit(source)) {
        std::vector<uint16_t> units(source.length + 1);
        int n = UTF8_ToUnicode(reinterpret_cast<const unsigned char*>(source.value.string),
                               static_cast<int>(source.length), units.data(), static_cast<int>(units.size()));
        codes.assign(units.begin(), units.begin() + n);
    } else {
        // The source is read in full before the first write, so it may share its bytes with the
        // destination.
        for (uint32_t i = 0; i < source.length; ++i)
            codes.push_back(is_8bit(source) ? static_cast<unsigned char>(source.value.string[i])
                                            : static_cast<uint32_t>(source.value.unicode[i] & 0xFF));
    }

    uint32_t written = 0;
    for (uint32_t code : codes) {
        // This matters only for an 8-bit destination, where a wide code from 128 up is written as
        // UTF-8 instead of as a single byte.
        bool wide = false;  // a code to be written as a 16-bit character
        if (is_8bit(map)) {
            code = static_cast<unsigned char>(map.value.string[code & 0xFF]);
        } else if (is_16bit(map)) {
            code = map.value.unicode[code & 0xFF];
            wide = true;
        } else if (mode == 1) {
            wide = true;
        }
        if (is_16bit(destination)) {
            if (written >= destination.length) break;
            destination.value.unicode[written++] = static_cast<uint16_t>(code);
        } else if (wide && code >= 128) {
            // Codes here fit in 16 bits, so three bytes are enough: 233 becomes C3 A9 and 8364
            // becomes E2 82 AC.
            uint32_t need = code < 2048 ? 2 : 3;
            // Output stops at the first character that does not fit whole, so no partial sequence
            // is left at the end.
            if (written + need > destination.length) break;
            char* out = destination.value.string + written;
            if (need == 2) {
                out[0] = static_cast<char>(0xC0 | (code >> 6));
                out[1] = static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out[0] = static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
                out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out[2] = static_cast<char>(0x80 | (code & 0x3F));
            }
            written += need;
        } else {
            if (written >= destination.length) break;
            destination.value.string[written++] = static_cast<char>(code);
        }
    }
    // The destination comes back shortened to what was written, counted in bytes or in 16-bit
    // characters according to its type.
    destination.length = written;
    PS_ocount -= 2;
    PS_top() = destination;
    return 0;
}
