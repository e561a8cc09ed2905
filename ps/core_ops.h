// The core operators that PS_exec runs without a family dispatcher.
//
// Each handler follows the dispatcher protocol: it checks its operands
// before it changes the stack, and on an error returns PS_fail (the count
// is put back and the error raised). A non-zero result ends the executed
// sequence at once; 0 continues with the next object.
#pragma once

#include <array>
#include <cstdint>

#include "ps/exec.h"

struct PSOpCall {
    PSExecFrame* frame;
    PSObject* object;  // the operator object being executed
    int count;         // operands on the stack at entry
};

using PSCoreOp = int32_t (*)(PSOpCall& call);

inline int32_t PS_fail(PSOpCall& call, int32_t error) {
    return PS_raise(error, call.frame, call.object, call.count);
}

// The operand stack index of the topmost mark; -1 when there is none.
int PS_findmark();

inline bool PS_isnumber(const PSObject& o) { return PS_typeof(o) == PS_INTEGER || PS_typeof(o) == PS_REAL; }

// Handlers by core operator value; none raises "unregistered".
extern const std::array<PSCoreOp, PS_CORE_OPERATORS> PS_CoreOps;

// Stack operators.
int32_t OP_pop(PSOpCall&);
int32_t OP_exch(PSOpCall&);
int32_t OP_dup(PSOpCall&);
int32_t OP_copy(PSOpCall&);
int32_t OP_index(PSOpCall&);
int32_t OP_roll(PSOpCall&);
int32_t OP_clear(PSOpCall&);
int32_t OP_count(PSOpCall&);
int32_t OP_mark(PSOpCall&);
int32_t OP_cleartomark(PSOpCall&);
int32_t OP_counttomark(PSOpCall&);

// Arithmetic and mathematics.
int32_t OP_add(PSOpCall&);
int32_t OP_div(PSOpCall&);
int32_t OP_idiv(PSOpCall&);
int32_t OP_mod(PSOpCall&);
int32_t OP_mul(PSOpCall&);
int32_t OP_sub(PSOpCall&);
int32_t OP_abs(PSOpCall&);
int32_t OP_neg(PSOpCall&);
int32_t OP_ceiling(PSOpCall&);
int32_t OP_floor(PSOpCall&);
int32_t OP_round(PSOpCall&);
int32_t OP_truncate(PSOpCall&);
int32_t OP_sqrt(PSOpCall&);
int32_t OP_atan(PSOpCall&);
int32_t OP_cos(PSOpCall&);
int32_t OP_sin(PSOpCall&);
int32_t OP_exp(PSOpCall&);
int32_t OP_ln(PSOpCall&);
int32_t OP_log(PSOpCall&);
int32_t OP_rand(PSOpCall&);
int32_t OP_srand(PSOpCall&);
int32_t OP_rrand(PSOpCall&);

// Relational, boolean and bitwise.
int32_t OP_eqcase(PSOpCall&);
int32_t OP_eq(PSOpCall&);
int32_t OP_ne(PSOpCall&);
int32_t OP_ge(PSOpCall&);
int32_t OP_gt(PSOpCall&);
int32_t OP_le(PSOpCall&);
int32_t OP_lt(PSOpCall&);
int32_t OP_and(PSOpCall&);
int32_t OP_not(PSOpCall&);
int32_t OP_or(PSOpCall&);
int32_t OP_xor(PSOpCall&);
int32_t OP_true(PSOpCall&);
int32_t OP_false(PSOpCall&);
int32_t OP_bitshift(PSOpCall&);

// Dictionary stack and definition.
int32_t OP_begin(PSOpCall&);
int32_t OP_end(PSOpCall&);
int32_t OP_def(PSOpCall&);

// Execution control.
int32_t OP_exec(PSOpCall&);
int32_t OP_if(PSOpCall&);
int32_t OP_ifelse(PSOpCall&);
int32_t OP_exit(PSOpCall&);
int32_t OP_stop(PSOpCall&);
int32_t OP_stopped(PSOpCall&);

// Errors.
int32_t OP_errorhandler(PSOpCall&);
