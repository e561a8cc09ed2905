// Operand stack operators.
#include "ps/core_ops.h"

#include <algorithm>

#include "ps/core_ops_more.h"
#include "ps/errors.h"
#include "ps/opstack.h"

int PS_findmark() {
    for (int i = PS_ocount - 1; i >= 0; --i)
        if (PS_typeof(PS_ostack[i]) == PS_MARK) return i;
    return -1;
}

// any pop -
int32_t OP_pop(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    --PS_ocount;
    return 0;
}

// a b exch b a
int32_t OP_exch(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    PSObject top = PS_top();
    PS_top() = PS_top(1);
    PS_top(1) = top;
    return 0;
}

// a dup a a
int32_t OP_dup(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount] = PS_ostack[PS_ocount - 1];
    ++PS_ocount;
    return 0;
}

// a1 .. an n copy a1 .. an a1 .. an
int32_t OP_copy(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return OP_copycomposite(call);
    int32_t n = PS_top().value.integer;
    if (n < 0) return PS_fail(call, PSE_rangecheck);
    int below = PS_ocount - 1;
    if (n > below) return PS_fail(call, PSE_stackunderflow);
    if (call.count + n >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ocount = below;
    for (int i = 0; i < n; ++i) PS_ostack[below + i] = PS_ostack[below - n + i];
    PS_ocount = below + n;
    return 0;
}

// an .. a0 n index an .. a0 an
int32_t OP_index(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    if (n < 0 || n >= PS_ocount - 1) return PS_fail(call, PSE_rangecheck);
    PS_top() = PS_top(n + 1);
    return 0;
}

// a(n-1) .. a0 n j roll: positive j moves objects towards the top
int32_t OP_roll(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_INTEGER)
        return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top(1).value.integer;
    int32_t j = PS_top().value.integer;
    if (n < 0) return PS_fail(call, PSE_rangecheck);
    int below = PS_ocount - 2;
    if (n > below) return PS_fail(call, PSE_stackunderflow);
    if (call.count + n >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ocount = below;
    if (n < 2) return 0;
    int shift = j % n;  // the sign of j
    if (shift < 0) shift += n;
    if (shift == 0) return 0;
    // Object i moves to (i + shift) mod n: the last shift come first.
    PSObject* base = &PS_ostack[below - n];
    std::rotate(base, base + n - shift, base + n);
    return 0;
}

// |- any1 .. anyn clear |-
int32_t OP_clear(PSOpCall&) {
    PS_ocount = 0;
    return 0;
}

// |- any1 .. anyn count |- any1 .. anyn n
int32_t OP_count(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount] = PS_make_int(PS_ocount);
    ++PS_ocount;
    return 0;
}

// - mark mark
int32_t OP_mark(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_mark();
    return 0;
}

// mark obj1 .. objn cleartomark -
int32_t OP_cleartomark(PSOpCall& call) {
    int mark = PS_findmark();
    if (mark < 0) return PS_fail(call, PSE_unmatchedmark);
    PS_ocount = mark;
    return 0;
}

// mark obj1 .. objn counttomark mark obj1 .. objn n
int32_t OP_counttomark(PSOpCall& call) {
    int mark = PS_findmark();
    if (mark < 0) return PS_fail(call, PSE_unmatchedmark);
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount] = PS_make_int(PS_ocount - mark - 1);
    ++PS_ocount;
    return 0;
}
