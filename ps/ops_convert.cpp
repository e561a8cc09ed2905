// Conversions between numbers, names and strings.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/save.h"

namespace {

// Callers of number_text declare buffers of NUMBER_TEXT + 1 bytes, so the closing NUL always has
// its place.
constexpr size_t NUMBER_TEXT = 63;
// Two strings that agree in their first 127 bytes become the same name in OP_cvn, since the rest
// is never looked at.
constexpr size_t NAME_KEY_TEXT = 127;

// At most the first 63 bytes of a string, NUL-terminated.
void number_text(const PSObject& s, char* out) {
    // A string object carries a length and need not end in NUL, while atoi and strtod read up to
    // one, hence the bounded copy. Longer text is cut without an error: of 70 digits the first 63
    // are parsed.
    size_t n = s.length < NUMBER_TEXT ? s.length : NUMBER_TEXT;
    std::memcpy(out, s.value.string, n);
    out[n] = '\0';
}

// Writes text into the string on top and shortens it: 0, "rangecheck"
// when it does not fit, or the error of changing the string.
int32_t fill(PSObject& s, const char* text, size_t n) {
    // The size is tested first, so text that does not fit leaves the string as it was.
    if (n > s.length) return PSE_rangecheck;
    // The bytes may be written only after PS_stringchange has agreed, because it can refuse the
    // string and it keeps older contents for a restore.
    if (int32_t e = PS_stringchange(s, 0, static_cast<uint32_t>(n))) return e;
    std::memcpy(s.value.string, text, n);
    // Only the caller's object gets shorter. OP_cvrs passes a local copy and must put it back on
    // the stack for the new length to count.
    s.length = static_cast<uint32_t>(n);
    return 0;
}

}  // namespace

// num|string cvi int: reals truncate towards 0; a string is read as a
// decimal integer prefix (no digits: 0)
int32_t OP_cvi(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& o = PS_top();
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        return 0;
    case PS_REAL: {
        float v = std::trunc(o.value.real);
        // The negated test also turns away NaN, for which both comparisons are false. The upper
        // bound is strict because 2147483648 is exact as a float and 2147483647 is not. For
        // example, -3.7 truncates to -3 and passes.
        if (!(v >= -2147483648.0f && v < 2147483648.0f)) return PS_fail(call, PSE_rangecheck);
        o = PS_make_int(static_cast<int32_t>(v));
        return 0;
    }
    case PS_STRING: {
        char text[NUMBER_TEXT + 1];
        number_text(o, text);
        // Parsing stops at the first character that is no digit, so "12abc" gives 12, "-7.9" gives
        // -7 and "1e3" gives 1.
        o = PS_make_int(std::atoi(text));
        return 0;
    }
    default:
        return PS_fail(call, PSE_typecheck);
    }
}

// num|string cvr real
int32_t OP_cvr(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& o = PS_top();
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        // Integers of more than 24 significant bits are rounded here: 16777217 becomes 16777216.
        o = PS_make_real(static_cast<float>(o.value.integer));
        return 0;
    case PS_REAL:
        return 0;
    case PS_STRING: {
        char text[NUMBER_TEXT + 1];
        number_text(o, text);
        // Unlike cvi, this reads fractions and exponents: "1.5e2x" gives 150. Text without a
        // number gives 0.
        o = PS_make_real(static_cast<float>(std::strtod(text, nullptr)));
        return 0;
    }
    default:
        return PS_fail(call, PSE_typecheck);
    }
}

// string|operator|name cvn name
int32_t OP_cvn(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& o = PS_top();
    switch (PS_typeof(o)) {
    case PS_NAME:
        return 0;
    case PS_STRING: {
        size_t n = o.length < NAME_KEY_TEXT ? o.length : NAME_KEY_TEXT;
        int32_t id = PS_intern_bytes(o.value.string, n, 1);
        if (id == PS_NAME_POOL_FULL) return PS_fail(call, PSE_limitcheck);
        // The executable flag is read from the string before the assignment overwrites the slot,
        // so an executable string gives an executable name.
        o = PS_make_name(id, PS_isexec(o));
        return 0;
    }
    case PS_OPERATOR: {
        // A procedure made by cvop has no row in a name table.
        if (o.length != 0) return PS_fail(call, PSE_typecheck);
        const int32_t id = PS_intern(PS_operatorname(o.value.word), 1);
        if (id == PS_NAME_POOL_FULL) return PS_fail(call, PSE_limitcheck);
        o = PS_make_name(id, true);
        return 0;
    }
    default:
        return PS_fail(call, PSE_typecheck);
    }
}

// num radix string cvrs substring
int32_t OP_cvrs(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    const PSObject& num = PS_top(2);
    const PSObject& radix = PS_top(1);
    PSObject s = PS_top();
    int nt = PS_typeof(num);
    if ((nt != PS_INTEGER && nt != PS_REAL) || PS_typeof(radix) != PS_INTEGER || PS_typeof(s) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    int32_t base = radix.value.integer;
    // The string must hold two bytes even if the result has one digit, so 5 in radix 10 with a
    // one-byte string is a rangecheck.
    if (base < 2 || base > 36 || s.length < 2) return PS_fail(call, PSE_rangecheck);
    int64_t value;
    if (nt == PS_REAL) {
        double v = std::trunc(static_cast<double>(num.value.real));
        if (!(v >= -2147483648.0 && v < 2147483648.0)) return PS_fail(call, PSE_rangecheck);
        value = static_cast<int64_t>(v);
    } else {
        value = num.value.integer;
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char text[40];
    int n = 0;
    // The value is held in 64 bits so that -2147483648 can be negated without overflow. Its 32
    // binary digits and the sign make 33 characters, the longest result, which text can hold.
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    // Digits come out lowest first, and the loop runs once even for 0, which gives "0". For -10 in
    // radix 2 it writes "0101", the sign is added at the end, and the reversal below makes
    // "-1010".
    do {
        text[n++] = digits[magnitude % static_cast<uint64_t>(base)];
        magnitude /= static_cast<uint64_t>(base);
    } while (magnitude);
    if (value < 0) text[n++] = '-';
    for (int i = 0; i < n / 2; ++i) std::swap(text[i], text[n - 1 - i]);
    if (int32_t e = fill(s, text, static_cast<size_t>(n))) return PS_fail(call, e);
    // All three operands stay in place until fill has succeeded. The result then takes the slot of
    // num.
    PS_ocount -= 2;
    PS_top() = s;
    return 0;
}

// any string cvs substring
int32_t OP_cvs(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject& o = PS_top(1);
    PSObject s = PS_top();
    if (PS_typeof(s) != PS_STRING) return PS_fail(call, PSE_typecheck);
    char buffer[64];
    const char* text = buffer;
    size_t n;
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        n = static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(o.value.integer)));
        break;
    case PS_REAL:
        // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06" and does not read
        // back as the same number.
        n = static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(o.value.real)));
        break;
    case PS_NAME:
        text = PS_nametext(static_cast<int32_t>(o.value.word), &n);
        break;
    case PS_STRING:
        text = o.value.string;
        n = o.length;
        break;
    case PS_BOOLEAN:
        // Room for the longer word is asked whichever it is.
        if (s.length < 5) return PS_fail(call, PSE_rangecheck);
        text = o.value.word ? "true" : "false";
        n = std::strlen(text);
        break;
    default:
        // Types without a text form, such as arrays and dictionaries, are no error, but the string
        // needs 15 bytes for this marker.
        text = "--nostringval--";
        n = std::strlen(text);
    }
    if (n > s.length) return PS_fail(call, PSE_rangecheck);
    if (int32_t e = PS_stringchange(s, 0, static_cast<uint32_t>(n))) return PS_fail(call, e);
    // A string operand is not copied to the buffer, so source and target may be the same or
    // overlapping storage. memmove allows that, memcpy would not.
    std::memmove(s.value.string, text, n);
    s.length = static_cast<uint32_t>(n);
    --PS_ocount;
    PS_top() = s;
    return 0;
}
