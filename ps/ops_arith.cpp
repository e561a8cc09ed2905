// Arithmetic and mathematical operators.
//
// Integers are signed 32-bit. A sum, difference, product, negation or
// absolute value beyond them is a real, as PostScript defines it: the
// result is computed in 64 bits, which always holds it, and kept as an
// integer only when it fits. Reals are single precision. A real result that is not finite where the operator
// refuses one gives "undefinedresult" from a check of the result, not from
// a trapped fault.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ps/arith.h"
#include "ps/core_ops.h"
#include "ps/errors.h"
#include "ps/matherr.h"
#include "ps/opstack.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool both_integers() {
    return PS_typeof(PS_top()) == PS_INTEGER && PS_typeof(PS_top(1)) == PS_INTEGER;
}

uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

const char* op_name(const PSOpCall& call) { return PS_CoreOpNames[call.object->value.word & 0xFF].name; }

// Pops two reals, the top one first; false when either was no number (the
// pop-miss counter tells, as for every reader of numbers).
bool pop_two_reals(const PSOpCall& call, float* below, float* top) {
    *top = PS_pop_number(op_name(call));
    *below = PS_pop_number(op_name(call));
    return PS_popmiss == 0;
}

bool pop_real(const PSOpCall& call, float* value) {
    *value = PS_pop_number(op_name(call));
    return PS_popmiss == 0;
}

// An integer or real as the number readers give it.
float number_value(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<float>(o.value.integer) : o.value.real;
}

// Only after operands were popped, so there is room.
int32_t push_real(float value) {
    PS_ostack[PS_ocount++] = PS_make_real(value);
    return 0;
}

// An exact integer result: an integer when it fits in 32 bits, else the
// nearest real.
PSObject integer_result(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return PS_make_int(static_cast<int32_t>(value));
    return PS_make_real(static_cast<float>(value));
}

// Integer pair operators: both operands integers (the exact 64-bit result
// of int_op), else the real form.
template <typename IntOp, typename RealOp>
int32_t binary_number_op(PSOpCall& call, IntOp int_op, RealOp real_op) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (both_integers()) {
        int64_t b = PS_top().value.integer, a = PS_top(1).value.integer;
        PS_ocount -= 2;
        PS_ostack[PS_ocount++] = integer_result(int_op(a, b));
        return 0;
    }
    float a, b;
    if (PS_isnumber(PS_top()) && PS_isnumber(PS_top(1))) {
        // Two numbers, one of them real: read in place, as the pops would.
        b = number_value(PS_top());
        a = number_value(PS_top(1));
        PS_ocount -= 2;
        return real_op(a, b);
    }
    if (!pop_two_reals(call, &a, &b)) return PS_fail(call, PSE_typecheck);
    return real_op(a, b);
}

// Integer-only pair operators.
template <typename Op>
int32_t integer_pair(PSOpCall& call, Op op) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!both_integers()) return PS_fail(call, PSE_typecheck);
    int32_t b = PS_top().value.integer, a = PS_top(1).value.integer;
    if (b == 0) return PS_fail(call, PSE_undefinedresult);
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = PS_make_int(op(a, b));
    return 0;
}

// Rounding operators: integers unchanged, reals stay reals.
template <typename Op>
int32_t rounding(PSOpCall& call, Op op) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& a = PS_top();
    if (PS_typeof(a) == PS_INTEGER) return 0;
    if (PS_typeof(a) != PS_REAL) return PS_fail(call, PSE_typecheck);
    a = PS_make_real(op(a.value.real));
    return 0;
}

}  // namespace

float PS_sqrt(float x) { return x < 0 ? 0.0f : std::sqrt(x); }

float PS_atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / kPi);
}

// a b add a+b (a real when the integer sum leaves 32 bits)
int32_t OP_add(PSOpCall& call) {
    return binary_number_op(
        call, [](int64_t a, int64_t b) { return a + b; },
        [](float a, float b) { return push_real(a + b); });
}

// a b sub a-b
int32_t OP_sub(PSOpCall& call) {
    return binary_number_op(
        call, [](int64_t a, int64_t b) { return a - b; },
        [](float a, float b) { return push_real(a - b); });
}

// a b mul a*b
int32_t OP_mul(PSOpCall& call) {
    return binary_number_op(
        call, [](int64_t a, int64_t b) { return a * b; },
        [&call](float a, float b) {
            // The result tells everything the floating-point flags would:
            // finite operands give a non-finite product only by overflow or
            // an invalid operation, which is the fault the guard reports.
            // Testing the value costs nothing on the common path, unlike
            // clearing and reading the flags on every product.
            float product = a * b;
            if (std::isfinite(product)) return push_real(product);
            if (std::isfinite(a) && std::isfinite(b)) std::fputs("Exception handler.\n", stderr);
            return PS_fail(call, PSE_undefinedresult);
        });
}

// a b div a/b (always real)
int32_t OP_div(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    float a, b;
    if (!pop_two_reals(call, &a, &b)) return PS_fail(call, PSE_typecheck);
    if (std::fabs(b) < 1e-20f) return PS_fail(call, PSE_undefinedresult);
    return push_real(a / b);
}

// a b idiv a/b truncated; INT_MIN -1 idiv wraps to INT_MIN
int32_t OP_idiv(PSOpCall& call) {
    return integer_pair(call, [](int32_t a, int32_t b) {
        if (b == -1) return s32(0u - u32(a));
        return a / b;
    });
}

// a b mod: remainder with the sign of a; INT_MIN -1 mod is 0
int32_t OP_mod(PSOpCall& call) {
    return integer_pair(call, [](int32_t a, int32_t b) { return b == -1 ? 0 : a % b; });
}

// a abs |a| (the smallest integer's is a real)
int32_t OP_abs(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& a = PS_top();
    if (PS_typeof(a) == PS_INTEGER) {
        if (a.value.integer < 0) a = integer_result(-int64_t{a.value.integer});
        return 0;
    }
    if (PS_typeof(a) != PS_REAL) return PS_fail(call, PSE_typecheck);
    a = PS_make_real(std::fabs(a.value.real));
    return 0;
}

// a neg -a (the smallest integer's is a real)
int32_t OP_neg(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& a = PS_top();
    if (PS_typeof(a) == PS_INTEGER) {
        a = integer_result(-int64_t{a.value.integer});
        return 0;
    }
    if (PS_typeof(a) != PS_REAL) return PS_fail(call, PSE_typecheck);
    a = PS_make_real(-a.value.real);
    return 0;
}

int32_t OP_ceiling(PSOpCall& call) { return rounding(call, [](float x) { return std::ceil(x); }); }
int32_t OP_floor(PSOpCall& call) { return rounding(call, [](float x) { return std::floor(x); }); }
int32_t OP_round(PSOpCall& call) { return rounding(call, [](float x) { return std::floor(x + 0.5f); }); }
int32_t OP_truncate(PSOpCall& call) { return rounding(call, [](float x) { return std::trunc(x); }); }

// a sqrt real
int32_t OP_sqrt(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    float a;
    if (!pop_real(call, &a)) return PS_fail(call, PSE_typecheck);
    if (a < 0) return PS_fail(call, PSE_rangecheck);
    return push_real(std::sqrt(a));
}

// num den atan angle in degrees, 0 <= angle < 360
int32_t OP_atan(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    float num, den;
    if (!pop_two_reals(call, &num, &den)) return PS_fail(call, PSE_typecheck);
    if (num == 0 && den == 0) return PS_fail(call, PSE_undefinedresult);
    float angle = PS_atan2(num, den);
    if (angle < 0) angle += 360.0f;
    return push_real(angle);
}

// degrees cos real
int32_t OP_cos(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    float a;
    if (!pop_real(call, &a)) return PS_fail(call, PSE_typecheck);
    return push_real(static_cast<float>(std::cos(a * kPi / 180.0)));
}

// degrees sin real
int32_t OP_sin(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    float a;
    if (!pop_real(call, &a)) return PS_fail(call, PSE_typecheck);
    return push_real(static_cast<float>(std::sin(a * kPi / 180.0)));
}

// base exponent exp real
int32_t OP_exp(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    float base, exponent;
    if (!pop_two_reals(call, &base, &exponent)) return PS_fail(call, PSE_typecheck);
    // Errors of the library's pow are reported by the math error hook,
    // which makes the result 0.
    return push_real(static_cast<float>(PS_pow(base, exponent)));
}

// a ln real
int32_t OP_ln(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    float a;
    if (!pop_real(call, &a)) return PS_fail(call, PSE_typecheck);
    if (a <= 0) return PS_fail(call, PSE_rangecheck);
    return push_real(std::log(a));
}

// a log real
int32_t OP_log(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    float a;
    if (!pop_real(call, &a)) return PS_fail(call, PSE_typecheck);
    if (a <= 0) return PS_fail(call, PSE_rangecheck);
    return push_real(std::log10(a));
}

// - rand int (never negative)
int32_t OP_rand(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    uint32_t high = static_cast<uint32_t>(std::rand()) << 16;
    uint32_t value = (high | static_cast<uint32_t>(std::rand())) & 0x7FFFFFFFu;
    PS_ostack[PS_ocount++] = PS_make_int(s32(value));
    return 0;
}

// seed srand -
int32_t OP_srand(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    std::srand(u32(PS_top().value.integer));
    --PS_ocount;
    return 0;
}

// - rrand 1
int32_t OP_rrand(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_int(1);
    return 0;
}
