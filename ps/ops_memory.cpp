// Memory operators: save and restore, allocation mode, "bind", and the
// small system queries.
#include <chrono>
#include <cstdint>
#include <ctime>

#include "ps/composite.h"
#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/store_gate.h"
#include "ps/vm.h"

namespace {

constexpr int32_t VM_MAXIMUM = 268435456;
// Packed procedures are bound without a write mark to stop at, so their
// nesting is bounded instead.
constexpr int BIND_DEPTH = 64;

// Every change goes through the store gate: an element it refuses (in a
// read-only procedure, in one of the program's global procedures while a
// document runs) stays as it was.
void bind(const PSObject& proc, int depth) {
    // Packed arrays are read-only to every operator but bind, which by
    // convention binds them in place.
    PSObject target = proc;
    if (PS_typeof(proc) == PS_PACKEDARRAY) target.type &= static_cast<uint8_t>(~PS_NOWRITE);
    // Read-only procedures are bound already (this also ends a procedure
    // that contains itself).
    if (target.type & PS_NOWRITE) return;
    for (uint32_t i = 0; i < proc.length; ++i) {
        PSObject element = proc.value.array[i];
        if (element.type == (PS_NAME | PS_EXEC)) {
            PSObject value = element;
            if (PS_load(&value) && PS_typeof(value) == PS_OPERATOR) PS_ArrayStore(target, i, value);
        } else if (PS_is_procedure(element) && depth < BIND_DEPTH) {
            if ((element.type & PS_NOWRITE) && PS_typeof(element) == PS_ARRAY) continue;
            bind(element, depth + 1);
            element.type |= PS_NOWRITE;
            PS_ArrayStore(target, i, element);
        }
    }
}

}  // namespace

// - save save
int32_t OP_save(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    int level = PS_save();
    if (level < 0) return PS_fail(call, PSE_limitcheck);
    PS_ostack[PS_ocount++] = PS_saveobject(level);
    return 0;
}

// save restore -
int32_t OP_restore(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_SAVE) return PS_fail(call, PSE_typecheck);
    PSObject save = PS_top();
    --PS_ocount;
    if (int32_t e = PS_restoreobject(save, 0)) {
        PS_ocount = call.count;
        return PS_fail(call, e);
    }
    return 0;
}

// - vmstatus level used maximum
int32_t OP_vmstatus(PSOpCall& call) {
    if (PS_ocount + 3 > PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    uint64_t used = VM_Used(&PS_GlobalVM) + VM_Used(&PS_ContentGlobalVM) + VM_Used(&PS_LocalVM);
    PS_ostack[PS_ocount++] = PS_make_int(PS_SaveLevel());
    PS_ostack[PS_ocount++] = PS_make_int(used > INT32_MAX ? INT32_MAX : static_cast<int32_t>(used));
    PS_ostack[PS_ocount++] = PS_make_int(VM_MAXIMUM);
    return 0;
}

// bool|dict setglobal -: a heap dictionary becomes the home of new objects
int32_t OP_setglobal(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top())) return PS_fail(call, PSE_invalidaccess);
    const PSObject& o = PS_top();
    // A dynamic dictionary lives outside every pool, out of reach of the
    // end of the document: document content goes on making local objects.
    if (PS_GlobalVMClosed() && PS_is_dictlike(o)) {
        --PS_ocount;
        return 0;
    }
    if (PS_typeof(o) == PS_BOOLEAN) {
        PS_AllocMode = o.value.word ? 1 : 0;
        PS_DynaContext = nullptr;
    } else if (PS_is_dictlike(o) && (o.value.dict->flags & PS_DICT_DYNAMIC)) {
        PS_AllocMode = 1;
        PS_DynaContext = o.value.dict;
    } else {
        return PS_fail(call, PSE_typecheck);
    }
    --PS_ocount;
    return 0;
}

// - currentglobal bool
int32_t OP_currentglobal(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_bool(PS_AllocMode != 0);
    return 0;
}

// proc bind proc: operators replace the names that reach them
int32_t OP_bind(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!PS_is_arraylike(PS_top())) return PS_fail(call, PSE_typecheck);
    bind(PS_top(), 0);
    return 0;
}

// - usertime ms
int32_t OP_usertime(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(std::clock() / (CLOCKS_PER_SEC / 1000)));
    return 0;
}

// - realtime ms: milliseconds of a clock that only moves forward, from an
// arbitrary start (wrapping around in the integer's range); programs
// difference two readings or seed srand with one.
int32_t OP_realtime(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(static_cast<uint32_t>(ms)));
    return 0;
}
