// String operators, searching, "token" and the composite forms of "copy".
#include <cstring>

#include "ps/composite.h"
#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/save.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/store_gate.h"
#include "ps/vm.h"
#include "ps/safe_mode.h"

namespace {

// Operators check the operand count, types and limits, then rewrite their slots on the shared
// operand stack. The pieces that searching and token cut from a string are descriptors made by
// shifted over the same bytes, so no text is copied and a later change to the string shows in
// them. OP_copycomposite receives what OP_copy finds without an integer on top and picks a helper
// by the two types; the helper replaces both operands with the destination once its copying has
// worked. New storage comes from PS_newstring, whose null string pointer reports a failed
// allocation.
constexpr int32_t MAX_STRING = 262144;
// Counted in 16-bit units: 131072 * 2 = 262144 bytes, the same storage limit as MAX_STRING.
constexpr int32_t MAX_UNISTRING = 131072;

// Takes its object by value, so the caller's stays as it was and the type bits carry over. Nothing
// is checked here: by + length must not exceed s.length.
PSObject shifted(PSObject s, uint32_t by, uint32_t length) {
    s.value.string += by;
    s.length = length;
    return s;
}

// The first position at or after 0 where seek occurs in s, or -1; with
// anchored only position 0 is tried. memchr finds the candidates (the
// places of seek's first byte, many bytes a step) and memcmp tries only
// those, instead of a call at every position of a long string.
int64_t find(const PSObject& s, const PSObject& seek, bool anchored) {
    // Must come first: it keeps s.length - seek.length below from wrapping round.
    if (seek.length > s.length) return -1;
    // An empty seek matches at position 0, and rest below can then rely on a length of at least 1.
    if (seek.length == 0) return 0;
    if (!s.value.string) return -1;
    const char* text = s.value.string;
    const char* wanted = seek.value.string;
    const size_t rest = seek.length - 1;
    if (anchored) return std::memcmp(text, wanted, seek.length) == 0 ? 0 : -1;
    const char* at = text;
    // The last position where seek still fits: with lengths 10 and 3 it is 7, so the memcmp at a
    // candidate reads no further than byte 9.
    const char* const last = text + (s.length - seek.length);
    while (at <= last) {
        at = static_cast<const char*>(std::memchr(at, wanted[0], static_cast<size_t>(last - at) + 1));
        if (!at) return -1;
        if (std::memcmp(at + 1, wanted + 1, rest) == 0) return at - text;
        ++at;
    }
    return -1;
}

// Lengths count characters, not bytes, so the two kinds can mix: 3 characters copied into a string
// of 5 give a substring of length 3, and the last 2 places keep their contents.
int32_t copy_strings(PSOpCall& call, const PSObject& src, PSObject dst) {
    if (src.length > dst.length) return PS_fail(call, PSE_rangecheck);
    // Asked before the first byte is written, so a refusal leaves the destination and both
    // operands alone.
    if (int32_t e = PS_stringchange(dst, 0, src.length)) return PS_fail(call, e);
    int st = PS_typeof(src), dt = PS_typeof(dst);
    // Strings of one kind may be parts of one string that overlap: they
    // copy as if the source were read whole first.
    if (st == dt && st == PS_STRING) {
        std::memmove(dst.value.string, src.value.string, src.length);
    } else if (st == dt) {
        std::memmove(dst.value.unicode, src.value.unicode, src.length * sizeof(uint16_t));
    } else {
        for (uint32_t i = 0; i < src.length; ++i) {
            // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not
            // 0xFFE9. In the other direction the cast below keeps the low byte, so 0x0141 becomes
            // 0x41.
            unsigned v = st == PS_STRING ? static_cast<unsigned char>(src.value.string[i]) : src.value.unicode[i];
            if (dt == PS_STRING) dst.value.string[i] = static_cast<char>(v);
            else dst.value.unicode[i] = static_cast<uint16_t>(v);
        }
    }
    dst.length = src.length;
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = dst;
    return 0;
}

int32_t copy_arrays(PSOpCall& call, const PSObject& src, PSObject dst) {
    if (src.length > dst.length) return PS_fail(call, PSE_rangecheck);
    // Every element is checked before the first is stored, so a refused element does not leave a
    // half-copied array.
    for (uint32_t i = 0; i < src.length; ++i)
        if (int32_t e = PS_ArrayStoreCheck(dst, src.value.array[i])) return PS_fail(call, e);
    // Source and destination may be overlapping parts of one array. Copying elements 0-2 onto 1-3
    // must start with the last one; going forwards, element 0 would overwrite element 1 before it
    // was read.
    bool backwards = dst.value.array > src.value.array;
    for (uint32_t k = 0; k < src.length; ++k) {
        uint32_t i = backwards ? src.length - 1 - k : k;
        if (int32_t e = PS_arrayput(dst, i, src.value.array[i])) return PS_fail(call, e);
    }
    dst.length = src.length;
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = dst;
    return 0;
}

// Merges into the destination: equal keys get the source's value, and nothing here removes its
// other keys.
int32_t copy_dicts(PSOpCall& call, const PSObject& src, const PSObject& dst) {
    PSDict* from = src.value.dict;
    PSDict* to = dst.value.dict;
    PS_dictinorder(from);
    for (int32_t i = 0; i < from->length; ++i) {
        const PSDictEntry& entry = from->entries[i];
        if (int32_t e = PS_DictStoreCheck(to, entry.key, &entry.value)) return PS_fail(call, e);
    }
    // The checks are done by now, but the destination can still fill up: entries defined before a
    // "dictfull" stay in it.
    for (int32_t i = 0; i < from->length; ++i)
        if (!PS_def(to, from->entries[i].key, from->entries[i].value)) return PS_fail(call, PSE_dictfull);
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = dst;
    return 0;
}

int32_t copy_files(PSOpCall& call, const PSObject& src, const PSObject& dst) {
    PSStream* in;
    PSStream* out;
    if (int32_t e = PS_streamof(src, &in)) return PS_fail(call, e);
    if (int32_t e = PS_streamof(dst, &out)) return PS_fail(call, e);
    // Both directions are tested before any byte is read, so a wrong pairing does not use up
    // input.
    if ((in->flags & PS_STREAM_NOREAD) || (out->flags & PS_STREAM_NOWRITE))
        return PS_fail(call, PSE_invalidaccess);
    char buffer[4096];
    for (int n; (n = PS_read(in, buffer, sizeof buffer)) > 0;)
        if (PS_write(out, buffer, n) != 0) return PS_fail(call, PSE_ioerror);
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = dst;
    return 0;
}

}  // namespace

PSObject PS_newstring(uint32_t n) {
    PSObject s = PS_make(PS_STRING, n);
    // An empty string still gets one byte, so a null pointer can mean failure and nothing else.
    s.value.string = static_cast<char*>(PS_alloc(n ? n : 1, 1));
    if (s.value.string) std::memset(s.value.string, 0, n ? n : 1);
    PS_stamp(s);
    return s;
}

// n string string
int32_t OP_string(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    // The range is tested while n is signed; a negative n cast to uint32_t would become a huge
    // length.
    if (n < 0 || n > MAX_STRING) return PS_fail(call, PSE_rangecheck);
    PSObject s = PS_newstring(static_cast<uint32_t>(n));
    if (!s.value.string) return PS_fail(call, PSE_VMerror);
    PS_top() = s;
    return 0;
}

// n unistring unicodestring
int32_t OP_unistring(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    if (n < 0 || n > MAX_UNISTRING) return PS_fail(call, PSE_rangecheck);
    PSObject s = PS_newstring(static_cast<uint32_t>(n) * 2);
    if (!s.value.string) return PS_fail(call, PSE_VMerror);
    // The storage was made as a byte string of 2n bytes. The type field is swapped with the other
    // bits kept, and the length is then set back to n units.
    s.type = static_cast<uint8_t>((s.type & ~PS_TYPE_MASK) | PS_UNICODESTRING);
    s.length = static_cast<uint32_t>(n);
    PS_top() = s;
    return 0;
}

// string seek anchorsearch post match true | string false
int32_t OP_anchorsearch(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    // Copies, because the slots they come from are overwritten below while s is still needed.
    const PSObject s = PS_top(1), seek = PS_top();
    if (PS_typeof(s) != PS_STRING || PS_typeof(seek) != PS_STRING) return PS_fail(call, PSE_typecheck);
    if (find(s, seek, true) < 0) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    // Room is needed just for a match, which leaves one object more than it took; the false result
    // reuses the slot of seek.
    if (PS_ocount + 1 >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_top(1) = shifted(s, seek.length, s.length - seek.length);
    PS_top() = shifted(s, 0, seek.length);
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

// string seek search post match pre true | string false
int32_t OP_search(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject s = PS_top(1), seek = PS_top();
    if (PS_typeof(s) != PS_STRING || PS_typeof(seek) != PS_STRING) return PS_fail(call, PSE_typecheck);
    int64_t at = find(s, seek, false);
    if (at < 0) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    if (PS_ocount + 2 >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    uint32_t k = static_cast<uint32_t>(at);
    // For (abbc) and (bb), k is 1: post starts at 3 with length 4 - 1 - 2 = 1, giving (c), match
    // is (bb) and pre is (a).
    PS_top(1) = shifted(s, k + seek.length, s.length - k - seek.length);
    PS_top() = shifted(s, k, seek.length);
    PS_ostack[PS_ocount++] = shifted(s, 0, k);
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

// string token post any true | false; file token any true | false
int32_t OP_token(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject source = PS_top();
    // Tested before scanning, so a full stack does not cost a file its next token. The string form
    // needs the room: one operand becomes three results.
    if (PS_ocount + 2 >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PSObject token;
    if (PS_typeof(source) == PS_FILE) {
        PSStream* s;
        if (int32_t e = PS_streamof(source, &s)) return PS_fail(call, e);
        --PS_ocount;
        int32_t e = PS_token(s, &token, 1);
        // Running out of input is the ordinary false result, not an error.
        if (e == PSE_endoffile) {
            PS_ostack[PS_ocount++] = PS_make_bool(false);
            return 0;
        }
        if (e) return PS_fail(call, e);
        PS_ostack[PS_ocount++] = token;
        PS_ostack[PS_ocount++] = PS_make_bool(true);
        return 0;
    }
    if (PS_typeof(source) != PS_STRING) return PS_fail(call, PSE_typecheck);
    int index;
    // The scanner reads streams, so the string is opened as a temporary file. If that fails, the
    // operand is still on the stack.
    if (int32_t e = PS_stringfile(reinterpret_cast<const unsigned char*>(source.value.string),
                                  static_cast<int32_t>(source.length), &index))
        return PS_fail(call, e);
    --PS_ocount;
    int32_t e = PS_token(PS_fileptr(index), &token, 1);
    // The position must be read before the file is closed. Closing comes ahead of the error tests,
    // so no outcome leaves the temporary file open.
    int32_t consumed = PS_fileposition(PS_fileptr(index));
    PS_closefile(index);
    if (e == PSE_endoffile) {
        PS_ostack[PS_ocount++] = PS_make_bool(false);
        return 0;
    }
    if (e) return PS_fail(call, e);
    // The scanner consumes the one white-space byte that ends a token.
    if (consumed > static_cast<int32_t>(source.length)) consumed = static_cast<int32_t>(source.length);
    // With (12 ab) the scanner consumes 3 bytes, which leaves (ab). The limit above keeps the
    // subtraction from wrapping.
    PS_ostack[PS_ocount++] = shifted(source, static_cast<uint32_t>(consumed), source.length - static_cast<uint32_t>(consumed));
    PS_ostack[PS_ocount++] = token;
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

// string cvu unicodestring: pairs of bytes, high byte first, in place
int32_t OP_cvu(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& s = PS_top();
    if (PS_typeof(s) != PS_STRING) return PS_fail(call, PSE_typecheck);
    // An odd last byte is dropped: 5 bytes give 2 units.
    uint32_t n = s.length / 2;
    auto* bytes = reinterpret_cast<unsigned char*>(s.value.string);
    for (uint32_t i = 0; i < n; ++i) {
        // Both bytes are read before the pair is overwritten. The unit is stored in the machine's
        // own byte order, and memcpy needs no alignment of the string.
        uint16_t unit = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        std::memcpy(bytes + 2 * i, &unit, sizeof unit);
    }
    s.type = static_cast<uint8_t>((s.type & ~PS_TYPE_MASK) | PS_UNICODESTRING);
    s.length = n;
    return 0;
}

// src dst copy sub: strings, unicode strings, arrays, dictionaries, files
int32_t OP_copycomposite(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    // Comes before the type dispatch, since the helpers follow the pointers in both objects.
    if (PS_is_freed(PS_top()) || PS_is_freed(PS_top(1))) return PS_fail(call, PSE_invalidaccess);
    const PSObject src = PS_top(1), dst = PS_top();
    int st = PS_typeof(src), dt = PS_typeof(dst);
    bool strings = (st == PS_STRING || st == PS_UNICODESTRING) && (dt == PS_STRING || dt == PS_UNICODESTRING);
    if (strings) return copy_strings(call, src, dst);
    // A packed array can be a source but not a destination; that pairing falls through to the
    // typecheck.
    if ((st == PS_ARRAY || st == PS_PACKEDARRAY) && dt == PS_ARRAY) return copy_arrays(call, src, dst);
    if (PS_is_dictlike(src) && PS_is_dictlike(dst) && st == dt) return copy_dicts(call, src, dst);
    if (st == PS_FILE && dt == PS_FILE) return copy_files(call, src, dst);
    return PS_fail(call, PSE_typecheck);
}
