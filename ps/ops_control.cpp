// Execution control: exec, if, ifelse, exit, stop, stopped.
//
// Loops and "stopped" work by the results that come back from the nested
// PS_exec calls: "exit" and "stop" return their control results at once,
// and every enclosing call hands them on until someone catches them.
#include "ps/composite.h"
#include "ps/core_ops.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"

namespace {

}  // namespace

// any exec -: a literal stays on the stack; anything executable runs as if
// reached through a name
int32_t OP_exec(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!PS_isexec(PS_top())) return 0;
    PSObject object = PS_top();
    --PS_ocount;
    return PS_execonce(object, call.frame);
}

// bool any if -
int32_t OP_if(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top(1)) != PS_BOOLEAN) return PS_fail(call, PSE_typecheck);
    PSObject body = PS_top();
    bool condition = PS_top(1).value.word != 0;
    PS_ocount -= 2;
    return condition ? PS_execonce(body, call.frame) : 0;
}

// bool any1 any2 ifelse -
int32_t OP_ifelse(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top(2)) != PS_BOOLEAN) return PS_fail(call, PSE_typecheck);
    PSObject chosen = PS_top(2).value.word ? PS_top(1) : PS_top();
    PS_ocount -= 3;
    return PS_execonce(chosen, call.frame);
}

// - exit -
int32_t OP_exit(PSOpCall&) { return PSE_invalidexit; }

// - stop -
int32_t OP_stop(PSOpCall&) { return PSE_stopping; }

// proc stopped bool: true when the procedure ended with any non-zero result
int32_t OP_stopped(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject body = PS_top();
    bool runnable = PS_is_procedure(body) || (body.type & PS_DISPATCH_MASK) == (PS_OPERATOR | PS_EXEC);
    if (!runnable) return PS_fail(call, PSE_typecheck);
    --PS_ocount;
    int32_t result = PS_execobject(body, call.frame);
    // A quit that ends the run is not caught on its way out.
    if (result == PSE_exitserver && PS_QuitPending()) return result;
    // Nor is document content that ran out of time.
    if (result == PSE_interrupt && PS_ContentTimedOut()) return result;
    // An "exit" that found no loop is an error of its own.
    if (result == PSE_invalidexit) PS_seterror(PSE_invalidexit, call.frame, call.object);
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_bool(result != 0);
    return 0;
}
