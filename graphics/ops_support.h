// What every graphics operator uses: the call record and operand checks.
//
// Operators check the operand count (stackunderflow) and types (typecheck)
// before they change anything, pop numbers with the interpreter's number
// popper (which names the operand in its messages), and on an error put
// the operand stack back and raise the error with the operator object.
#pragma once

#include <cstdint>

#include "graphics/gstate.h"
#include "ps/operator_call.h"

struct GraphCall : PSOperatorCall {};

using GraphOp = int32_t (*)(GraphCall&);

inline bool Op_IsNumber(const PSObject& o) { return PS_typeof(o) == PS_INTEGER || PS_typeof(o) == PS_REAL; }
inline float Op_Number(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<float>(o.value.integer) : o.value.real;
}
inline bool Op_IsProcedure(const PSObject& o) {
    return (PS_typeof(o) == PS_ARRAY || PS_typeof(o) == PS_PACKEDARRAY) && PS_isexec(o);
}

// 0 when the top n operands are numbers; stackunderflow or typecheck.
inline int32_t Op_NeedNumbers(int n, int depth = 0) {
    if (PS_ocount < n + depth) return PSE_stackunderflow;
    for (int i = depth; i < n + depth; ++i)
        if (!Op_IsNumber(PS_top(i))) return PSE_typecheck;
    return 0;
}

// 0 when at least n operands are present, else stackunderflow.
inline int32_t Op_Need(int n) { return PS_ocount < n ? PSE_stackunderflow : 0; }

// Pops n numbers named by names (top last in names) into out, bottom
// first. The caller has checked them with Op_NeedNumbers.
inline void Op_PopNumbers(int n, const char* const* names, float* out) {
    for (int i = n - 1; i >= 0; --i) out[i] = PS_pop_number(names[i]);
}

// Handlers, by group.
int32_t OPG_gstate_group(int id, GraphCall& call);
int32_t OPG_matrix_group(int id, GraphCall& call);
int32_t OPG_path_group(int id, GraphCall& call);
int32_t OPG_color_group(int id, GraphCall& call);
int32_t OPG_shading_group(int id, GraphCall& call);
int32_t OPG_writer_group(int id, GraphCall& call);
int32_t OPG_picture_group(int id, GraphCall& call);
// The result of a group that does not hold the id.
constexpr int32_t OPG_NOT_HERE = -1;
