/*
 * Turns floating-point exception flags into a math error record, which PS_matherr reports and
 * whose result it may replace before PS_pow returns it.
 */
#include "ps/matherr.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "ps/message.h"

int PS_matherr(PSMathException* e) {
    static const char* const kTypes[] = {"DOMAIN", "SING", "OVERFLOW", "UNDERFLOW", "TLOSS", "PLOSS", "STACKFAULT"};
    const char* type = e->type >= 1 && e->type <= 7 ? kTypes[e->type - 1] : "?";
    // The record's line feed is left to the message output, which ends
    // every message itself.
    char text[160];
    std::snprintf(text, sizeof text, "%s(%g,%g): %s", e->name, e->arg1, e->arg2, type);
    PS_Message("ERROR: MathError: ", text);
    if (e->type != PS_MATH_TLOSS) e->retval = 0;
    return 1;
}

double PS_pow(double base, double exponent) {
    // The flags are sticky, so those left by earlier arithmetic must go before std::pow runs in
    // the initializer below.
    std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    PSMathException e{0, "pow", base, exponent, std::pow(base, exponent)};
    if (std::fetestexcept(FE_INVALID)) e.type = PS_MATH_DOMAIN;
    else if (std::fetestexcept(FE_DIVBYZERO)) e.type = PS_MATH_SING;
    else if (std::fetestexcept(FE_OVERFLOW)) e.type = PS_MATH_OVERFLOW;
    // For example, 0 to the power -1 raises division by zero, is reported as SING and returns 0,
    // not infinity.
    if (e.type) PS_matherr(&e);
    return e.retval;
}
