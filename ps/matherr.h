// The math library's error hook: a domain, singularity, overflow or
// underflow error of a library function is reported as a kernel message
// and gives the result 0, so a program sees a number and the user sees
// what went wrong, instead of a NaN or an infinity travelling on.
#pragma once

// What a library function reports, as the C runtime's error record holds it.
enum PSMathErrorType {
    PS_MATH_DOMAIN = 1,
    PS_MATH_SING,
    PS_MATH_OVERFLOW,
    PS_MATH_UNDERFLOW,
    PS_MATH_TLOSS,
    PS_MATH_PLOSS,
    PS_MATH_STACKFAULT,
};

struct PSMathException {
    int type;  // a PSMathErrorType
    const char* name;
    double arg1;
    double arg2;
    double retval;
};

// Posts "ERROR: MathError: name(arg1,arg2): TYPE" and sets the result to
// 0 unless the error is a total loss of significance. Returns 1 (handled).
int PS_matherr(PSMathException* e);

// pow through the hook: the floating-point exception flags the call
// raises (invalid, division by zero, overflow) select the error type.
double PS_pow(double base, double exponent);
