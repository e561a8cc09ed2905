// Relational, boolean and bitwise operators.
#include <cctype>
#include <cmath>
#include <cstring>

#include "ps/core_ops.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/relational.h"

namespace {

// Compares, combines and shifts the values on top of the operand stack and leaves one result in
// their place. The four ordering operators share one template that reduces two numbers or two
// strings to a sign, and and, or and xor share another that works on booleans or integer bits.
// Equality goes through PS_equal, which answers false for mismatched types where the ordering
// operators raise a typecheck. Operands are popped only once the result is known, so an error is
// returned before anything is removed.
double number_value(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<double>(o.value.integer) : static_cast<double>(o.value.real);
}


// Lengths are compared first, so memcmp never reads past the shorter text. An empty pair matches
// without its pointers being used.
bool same_bytes(const char* a, size_t na, const char* b, size_t nb) {
    return na == nb && (na == 0 || a == b || std::memcmp(a, b, na) == 0);
}

bool name_equals_string(const PSObject& name, const PSObject& string) {
    size_t n;
    const char* text = PS_nametext(static_cast<int32_t>(name.value.word), &n);
    return same_bytes(text, n, string.value.string, string.length);
}

// Byte-wise unsigned comparison, a shorter prefix being smaller.
int compare_strings(const PSObject& a, const PSObject& b) {
    // "ab" against "abc" compares n = 2 bytes, finds no difference, and the lengths then give -1.
    size_t n = a.length < b.length ? a.length : b.length;
    int c = n ? std::memcmp(a.value.string, b.value.string, n) : 0;
    if (c != 0) return c;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// Pushes without a check for room: callers must have popped an operand or tested the stack limit
// first.
int32_t finish_bool(bool value) {
    PS_ostack[PS_ocount++] = PS_make_bool(value);
    return 0;
}

// Shared form of ge, gt, le, lt: test receives the comparison's sign.
template <typename Test>
int32_t order(PSOpCall& call, Test test) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject& a = PS_top(1);
    const PSObject& b = PS_top();
    int sign;
    if (PS_typeof(a) == PS_INTEGER && PS_typeof(b) == PS_INTEGER) {
        // Comparing instead of subtracting keeps the sign right for operands far apart, where a
        // difference would overflow.
        sign = a.value.integer < b.value.integer ? -1 : a.value.integer > b.value.integer ? 1 : 0;
    } else if (PS_isnumber(a) && PS_isnumber(b)) {
        // Both sides are rounded to float, so integer 16777217 and real 16777216.0 give sign 0. A
        // NaN also gives 0, because both tests fail.
        float x = static_cast<float>(number_value(a)), y = static_cast<float>(number_value(b));
        sign = x < y ? -1 : x > y ? 1 : 0;
    } else if (PS_typeof(a) == PS_STRING && PS_typeof(b) == PS_STRING) {
        sign = compare_strings(a, b);
    } else {
        return PS_fail(call, PSE_typecheck);
    }
    // a and b refer to stack slots, and the push overwrites a's slot, so the sign has to be
    // settled before this point.
    PS_ocount -= 2;
    return finish_bool(test(sign));
}

// Shared form of and, or, xor.
template <typename Op>
int32_t logical(PSOpCall& call, Op op) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    PSObject& a = PS_top(1);
    const PSObject& b = PS_top();
    if (PS_typeof(a) == PS_BOOLEAN && PS_typeof(b) == PS_BOOLEAN) {
        bool value = op(a.value.word, b.value.word) != 0;
        PS_ocount -= 2;
        return finish_bool(value);
    }
    if (PS_typeof(a) == PS_INTEGER && PS_typeof(b) == PS_INTEGER) {
        // Works on the raw 32 bits, so negative integers take part in two's complement form.
        int32_t value = static_cast<int32_t>(op(static_cast<uint32_t>(a.value.integer), static_cast<uint32_t>(b.value.integer)));
        PS_ocount -= 2;
        PS_ostack[PS_ocount++] = PS_make_int(value);
        return 0;
    }
    return PS_fail(call, PSE_typecheck);
}

}  // namespace

bool PS_equal(const PSObject& a, const PSObject& b) {
    int ta = PS_typeof(a), tb = PS_typeof(b);
    if (PS_isnumber(a) && PS_isnumber(b)) {
        if (ta == PS_INTEGER && tb == PS_INTEGER) return a.value.integer == b.value.integer;
        // The tolerance is absolute and applies as soon as one side is real: 1.0 equals 1.000005
        // here, although lt, which has no tolerance, also holds for that pair. Two equal
        // infinities compare unequal, since their difference is NaN.
        return std::fabs(number_value(a) - number_value(b)) < 0.00001;
    }
    // Names and strings match by their text, so these two cases must come before the test that
    // rejects differing types.
    if (ta == PS_NAME && tb == PS_STRING) return name_equals_string(a, b);
    if (ta == PS_STRING && tb == PS_NAME) return name_equals_string(b, a);
    if (ta != tb) return false;
    switch (ta) {
    case PS_STRING:
        return same_bytes(a.value.string, a.length, b.value.string, b.length);
    case PS_OPERATOR:
    case PS_BOOLEAN:
    case PS_NAME:
        return a.value.word == b.value.word;
    case PS_SAVE:
        return a.value.pointer == b.value.pointer;
    case PS_DICT:
    case PS_EXTENDED:
        return a.value.dict == b.value.dict;
    case PS_ARRAY:
        // Arrays compare by identity: separate arrays with the same elements are unequal, and so
        // are two views of different length from the same start.
        return a.value.array == b.value.array && a.length == b.length;
    case PS_FILE:
        return a.value.word == b.value.word && a.length == b.length;
    case PS_MARK:
    case PS_NULL:
        return true;
    default:  // packed arrays and unicode strings are never equal
        return false;
    }
}

// s1 s2 eqcase bool
int32_t OP_eqcase(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject& a = PS_top(1);
    const PSObject& b = PS_top();
    if (PS_typeof(a) != PS_STRING || PS_typeof(b) != PS_STRING) return PS_fail(call, PSE_typecheck);
    bool equal = a.length == b.length;
    // Unequal lengths skip the loop, which keeps the index inside both strings. The unsigned char
    // casts matter because tolower is undefined for negative values other than EOF.
    for (uint32_t i = 0; equal && i < a.length; ++i)
        equal = std::tolower(static_cast<unsigned char>(a.value.string[i])) ==
                std::tolower(static_cast<unsigned char>(b.value.string[i]));
    PS_ocount -= 2;
    return finish_bool(equal);
}

// a b eq bool
int32_t OP_eq(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    bool equal = PS_equal(PS_top(1), PS_top());
    PS_ocount -= 2;
    return finish_bool(equal);
}

// a b ne bool
int32_t OP_ne(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    bool equal = PS_equal(PS_top(1), PS_top());
    PS_ocount -= 2;
    return finish_bool(!equal);
}

// For 3 2 the sign is 1, so ge and gt push true, le and lt false.
int32_t OP_ge(PSOpCall& call) { return order(call, [](int s) { return s >= 0; }); }
int32_t OP_gt(PSOpCall& call) { return order(call, [](int s) { return s > 0; }); }
int32_t OP_le(PSOpCall& call) { return order(call, [](int s) { return s <= 0; }); }
int32_t OP_lt(PSOpCall& call) { return order(call, [](int s) { return s < 0; }); }

// With the integers 12 and 10, and gives 8, or gives 14 and xor gives 6.
int32_t OP_and(PSOpCall& call) { return logical(call, [](uint32_t a, uint32_t b) { return a & b; }); }
int32_t OP_or(PSOpCall& call) { return logical(call, [](uint32_t a, uint32_t b) { return a | b; }); }
int32_t OP_xor(PSOpCall& call) { return logical(call, [](uint32_t a, uint32_t b) { return a ^ b; }); }

// bool|int not bool|int
int32_t OP_not(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& a = PS_top();
    // A boolean is negated logically, but an integer has every bit flipped: 5 becomes -6.
    if (PS_typeof(a) == PS_BOOLEAN) a = PS_make_bool(a.value.word == 0);
    else if (PS_typeof(a) == PS_INTEGER) a = PS_make_int(~a.value.integer);
    else return PS_fail(call, PSE_typecheck);
    return 0;
}

int32_t OP_true(PSOpCall& call) {
    // Nothing is popped here, so room for the result must be checked before finish_bool pushes it.
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    return finish_bool(true);
}

int32_t OP_false(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    return finish_bool(false);
}

// int shift bitshift int: left by (shift mod 32), or an arithmetic right
// shift by (-shift mod 32)
int32_t OP_bitshift(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_INTEGER)
        return PS_fail(call, PSE_typecheck);
    // Held in 64 bits so that negating the smallest 32-bit shift cannot overflow.
    int64_t shift = PS_top().value.integer;
    int32_t value = PS_top(1).value.integer;
    int32_t result = value;
    // A shift of 33 moves left by 1, and 32 leaves the value unchanged. Shifting as unsigned lets
    // high bits drop off without signed overflow. To the right, -8 shifted by -1 gives -4.
    if (shift > 0) result = static_cast<int32_t>(static_cast<uint32_t>(value) << (shift % 32));
    else if (shift < 0) result = value >> ((-shift) % 32);
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = PS_make_int(result);
    return 0;
}
