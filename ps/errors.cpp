#include "ps/errors.h"

#include <vector>

#include "ps/composite.h"
#include "ps/core_ops.h"
#include "ps/dict.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"

// Interned when the program starts, before any code can ask a gate: a
// refusal is never 0 (success), whatever was initialised.
#define PS_DEFINE_ERROR_ID(var, text) int32_t PSE_##var = PS_intern(text, 0);
PS_ERROR_NAMES(PS_DEFINE_ERROR_ID)
#undef PS_DEFINE_ERROR_ID

PSDict* PS_errordict = nullptr;
PSDict* PS_dollar_error = nullptr;

namespace {

bool error_procedure_running = false;

struct ErrorKeys {
    int32_t newerror, errorname, command, ostack, dstack, estack;
};

const ErrorKeys& keys() {
    static const ErrorKeys k{PS_intern("newerror", 0), PS_intern("errorname", 0), PS_intern("command", 0),
                             PS_intern("ostack", 0),   PS_intern("dstack", 0),    PS_intern("estack", 0)};
    return k;
}

// An array of n objects in the current mode holding copies of the given
// ones; a null object when memory runs out.
template <typename Fill>
PSObject filled_array(int n, Fill fill) {
    PSObject array = PS_newarray(static_cast<uint32_t>(n));
    if (!array.value.array) return PS_make_null();
    for (int i = 0; i < n; ++i) {
        uint8_t save = array.value.array[i].save;
        array.value.array[i] = fill(i);
        array.value.array[i].save = save;
    }
    return array;
}

}  // namespace

bool PS_ErrorProcedureRunning() { return error_procedure_running; }

int32_t PS_error(int32_t error, PSExecFrame* frame, const PSObject* object) {
    const PSObject* entry = PS_errordict ? PS_lookup(PS_errordict, error) : nullptr;
    if (entry) {
        if (!PS_is_procedure(*entry)) {
            PS_Message("ERROR: ignore invalid type error handler for ", PS_namestring(error));
        } else if (error_procedure_running) {
            PS_Message("ERROR: ignore recursive calling error handler for ", PS_namestring(error));
        } else {
            PSObject handler = *entry;  // the entry may move while the handler runs
            PS_push(*object);
            error_procedure_running = true;
            int32_t result = PS_exec(handler.value.array, static_cast<int>(handler.length), frame);
            error_procedure_running = false;
            return result;
        }
    }
    return PS_seterror(error, frame, object);
}

int32_t PS_seterror(int32_t error, PSExecFrame* frame, const PSObject* object) {
    PSDict* d = PS_dollar_error;
    if (!d) return error;
    const ErrorKeys& k = keys();
    PS_def(d, k.newerror, PS_make_bool(true));
    PS_def(d, k.errorname, PS_make_name(error, false));
    PS_def(d, k.command, *object);
    PS_def(d, k.ostack, filled_array(PS_ocount, [](int i) { return PS_ostack[i]; }));
    PS_def(d, k.dstack, filled_array(PS_dictcount, [](int i) { return PS_dictobject(PS_dictstack[i]); }));
    std::vector<const PSExecFrame*> frames;
    for (const PSExecFrame* f = frame; f; f = f->parent) frames.push_back(f);
    PS_def(d, k.estack, filled_array(static_cast<int>(frames.size()), [&frames](int i) { return frames[static_cast<size_t>(i)]->object; }));
    return error;
}

int32_t PS_handleerror(int32_t error) {
    // Without a report procedure there is nothing to run; running the
    // undefined name would only replace the error in $error by its own.
    int32_t key = PS_intern("handleerror", 0);
    if (!PS_where(key)) return error;
    PSObject name = PS_make_name(key, true);
    PS_exec(&name, 1, nullptr);
    return error;
}

// obj name .errorhandler -> (the name's error is returned to the caller of
// the running error procedure)
int32_t OP_errorhandler(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_NAME) return PS_fail(call, PSE_typecheck);
    int32_t error = static_cast<int32_t>(PS_top().value.word);
    PSObject offending = PS_top(1);
    PS_ocount -= 2;
    PSExecFrame* caller = call.frame->parent ? call.frame->parent : call.frame;
    return PS_seterror(error, caller, &offending);
}
