// The integer and string parameters that native code binds to its
// variables, read and set by name.
#include <algorithm>
#include <cstring>

#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/optparam.h"

namespace {

// The row of the name operand on top, or null when none is registered.
PSOptParam* parameter_named(const PSObject& name) {
    int32_t id = PS_typeof(name) == PS_NAME ? static_cast<int32_t>(name.value.word)
                                            : PS_intern_bytes(name.value.string, name.length, 0);
    int row = PS_findoptparam(id);
    if (row >= PS_MAX_OPTPARAMS) return nullptr;
    PSOptParam* found = PS_optparam(row);
    return found->name && found->name_id == id ? found : nullptr;
}

bool name_operand(const PSObject& o) { return PS_typeof(o) == PS_NAME || PS_typeof(o) == PS_STRING; }

}  // namespace

// name getoptparam value
int32_t OP_getoptparam(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!name_operand(PS_top())) return PS_fail(call, PSE_typecheck);
    PSOptParam* p = parameter_named(PS_top());
    if (!p) return PS_fail(call, PSE_undefined);
    if (p->type == PS_OPTPARAM_INTEGER) {
        PS_top() = PS_make_int(*p->variable);
    } else if (p->type == PS_OPTPARAM_STRING) {
        // The setting's own text, changed by setoptparam alone: handed out
        // read-only and in no VM, as every string over the program's memory.
        --PS_ocount;
        PS_push_string(p->text, 0);
    } else {
        PS_top() = PS_make_null();
    }
    return 0;
}

// name value setoptparam -
int32_t OP_setoptparam(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!name_operand(PS_top(1))) return PS_fail(call, PSE_typecheck);
    PSOptParam* p = parameter_named(PS_top(1));
    if (!p) return PS_fail(call, PSE_undefined);
    const PSObject& value = PS_top();
    if (PS_typeof(value) != p->type) return PS_fail(call, PSE_undefinedresult);
    if (p->type == PS_OPTPARAM_INTEGER) {
        *p->variable = value.value.integer;
    } else {
        size_t n = std::min<size_t>(value.length, static_cast<size_t>(p->text_size - 1));
        std::memmove(p->text, value.value.string, n);
        p->text[n] = '\0';
    }
    PS_ocount -= 2;
    return 0;
}
