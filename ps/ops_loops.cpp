// Loops and the execution-stack queries. A loop ends normally when its
// body returns "invalidexit" (an "exit" inside it) and hands every other
// non-zero result on at once.
#include <cstdlib>

#include "ps/composite.h"
#include "ps/core_ops_more.h"
#include "ps/errors.h"
#include "ps/job_files.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/save.h"

namespace {

float number(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<float>(o.value.integer) : o.value.real;
}

int32_t run_loop_body(const PSObject& proc, PSExecFrame* frame) {
    return PS_exec(proc.value.array, static_cast<int>(proc.length), frame);
}

int32_t int_for(PSOpCall& call, int64_t index, int64_t step, int64_t limit, const PSObject& proc) {
    int32_t result = 0;
    for (; step > 0 ? index <= limit : index >= limit; index += step) {
        if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
        PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(index));
        if (PS_loopbody(run_loop_body(proc, call.frame), &result, PSE_invalidexit)) return result;
    }
    return 0;
}

int32_t real_for(PSOpCall& call, float index, float step, float limit, const PSObject& proc) {
    int32_t result = 0;
    for (; step > 0 ? index <= limit : index >= limit; index += step) {
        if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
        PS_ostack[PS_ocount++] = PS_make_real(index);
        if (PS_loopbody(run_loop_body(proc, call.frame), &result, PSE_invalidexit)) return result;
    }
    return 0;
}

}  // namespace

// initial increment limit proc for -
int32_t OP_for(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    const PSObject proc = PS_top();
    const PSObject initial = PS_top(3), step = PS_top(2), limit = PS_top(1);
    if (!PS_is_procedure(proc) || !PS_isnumber(initial) || !PS_isnumber(step) || !PS_isnumber(limit))
        return PS_fail(call, PSE_typecheck);
    if (number(step) == 0) return PS_fail(call, PSE_rangecheck);
    PS_ocount -= 4;
    if (PS_typeof(initial) == PS_INTEGER && PS_typeof(step) == PS_INTEGER) {
        int64_t end = PS_typeof(limit) == PS_INTEGER ? limit.value.integer : static_cast<int64_t>(limit.value.real);
        return int_for(call, initial.value.integer, step.value.integer, end, proc);
    }
    return real_for(call, number(initial), number(step), number(limit), proc);
}

// n proc repeat -
int32_t OP_repeat(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    const PSObject proc = PS_top();
    if (PS_typeof(PS_top(1)) != PS_INTEGER || !PS_is_procedure(proc)) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top(1).value.integer;  // n <= 0 runs nothing
    PS_ocount -= 2;
    int32_t result = 0;
    for (int32_t i = 0; i < n; ++i)
        if (PS_loopbody(run_loop_body(proc, call.frame), &result, PSE_invalidexit)) return result;
    return 0;
}

// proc loop -
int32_t OP_loop(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject proc = PS_top();
    if (!PS_is_procedure(proc)) return PS_fail(call, PSE_typecheck);
    --PS_ocount;
    int32_t result = 0;
    for (;;)
        if (PS_loopbody(run_loop_body(proc, call.frame), &result, PSE_invalidexit)) return result;
}

// - countexecstack n
int32_t OP_countexecstack(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    int n = 0;
    for (const PSExecFrame* f = call.frame; f; f = f->parent) ++n;
    PS_ostack[PS_ocount++] = PS_make_int(n);
    return 0;
}

// array execstack subarray: the frames' objects, innermost first
int32_t OP_execstack(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject a = PS_top();
    if (PS_typeof(a) != PS_ARRAY) return PS_fail(call, PSE_typecheck);
    uint32_t n = 0;
    for (const PSExecFrame* f = call.frame; f; f = f->parent) ++n;
    if (a.length < n) return PS_fail(call, PSE_rangecheck);
    if (a.type & PS_NOWRITE) return PS_fail(call, PSE_invalidaccess);
    uint32_t i = 0;
    for (const PSExecFrame* f = call.frame; f; f = f->parent)
        if (int32_t e = PS_arrayput(a, i++, f->object)) return PS_fail(call, e);
    a.length = n;
    PS_top() = a;
    return 0;
}

// - quit: ends the process; what was printed is posted first and every
// open file is flushed and closed. Document
// content may not quit; in a GUI program quit ends the current script run
// (unwinding as "exitserver", which the outermost runner takes as success).
int32_t OP_quit(PSOpCall& call) {
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    PS_printflush();
    if (!PS_QuitEndsRun()) {
        PS_CloseAllFiles();
        std::exit(0);
    }
    PS_SetQuitPending(true);
    return PSE_exitserver;
}
