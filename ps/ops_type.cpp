// Type and attribute operators. For dictionaries the attribute lives in
// the header's flags as well, and the header is what the checks read.
#include "ps/composite.h"
#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/undo.h"
#include "ps/vm.h"

namespace {

constexpr uint8_t ACCESS_BITS = PS_NOREAD | PS_NOWRITE;

bool has_header(const PSObject& o) { return PS_is_dictlike(o); }

// The attribute bits of an object, from the header for a dictionary.
uint8_t attributes(const PSObject& o) {
    return has_header(o) ? static_cast<uint8_t>(o.value.dict->flags & ACCESS_BITS) : static_cast<uint8_t>(o.type & ACCESS_BITS);
}

// Sets and clears bits in the object and, for a dictionary, in its header.
// Document content gains no access an object was handed out without, and
// changes no header of a global dictionary (it would outlive the page).
int32_t change(PSOpCall& call, uint8_t set, uint8_t clear) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& o = PS_top();
    if (PS_SafeMode() && (attributes(o) & clear & ACCESS_BITS)) return PS_fail(call, PSE_invalidaccess);
    if (has_header(o) && ((o.value.dict->flags & ~clear) | set) != o.value.dict->flags) {
        PSDict* dict = o.value.dict;
        if (int32_t e = PS_SafeHeaderChangeCheck(dict)) return PS_fail(call, e);
        // A local dictionary older than the save gets its header back
        // with the restore (a page made userdict read-only for the next).
        if (!(dict->flags & (PS_DICT_GLOBAL | PS_DICT_DYNAMIC)) && dict->save_level < PS_SaveLevel())
            if (int32_t e = PS_SaveUndo(PS_UNDO_DICT_HEADER, dict, 0, nullptr)) return PS_fail(call, e);
    }
    o.type = static_cast<uint8_t>((o.type & ~clear) | set);
    if (has_header(o)) o.value.dict->flags = static_cast<uint8_t>((o.value.dict->flags & ~clear) | set);
    return 0;
}

int32_t test(PSOpCall& call, bool value) {
    PS_top() = PS_make_bool(value);
    (void)call;
    return 0;
}

}  // namespace

// any type name
int32_t OP_type(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject& o = PS_top();
    int t = PS_typeof(o);
    int32_t name = t == PS_EXTENDED && o.value.dict ? o.value.dict->type_name : PS_TypeNameIds[t];
    PS_top() = PS_make_name(name, true);
    return 0;
}

// dict subtype name
int32_t OP_subtype(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_DICT || !PS_top().value.dict) return PS_fail(call, PSE_typecheck);
    PS_top() = PS_make_name(PS_top().value.dict->type_name, true);
    return 0;
}

int32_t OP_cvlit(PSOpCall& call) { return change(call, 0, PS_EXEC); }
int32_t OP_cvx(PSOpCall& call) { return change(call, PS_EXEC, 0); }
int32_t OP_readwriteaccess(PSOpCall& call) { return change(call, 0, ACCESS_BITS); }
int32_t OP_executeonly(PSOpCall& call) { return change(call, ACCESS_BITS | PS_EXEC, 0); }
int32_t OP_noaccess(PSOpCall& call) { return change(call, ACCESS_BITS, 0); }
int32_t OP_readonly(PSOpCall& call) { return change(call, PS_NOWRITE, 0); }

// proc cvop operator: a procedure that runs wherever it is met
int32_t OP_cvop(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject& o = PS_top();
    if (!PS_is_arraylike(o)) return PS_fail(call, PSE_typecheck);
    if (o.length == 0) return PS_fail(call, PSE_rangecheck);
    o.type = static_cast<uint8_t>((o.type & ~PS_TYPE_MASK) | PS_OPERATOR | PS_EXEC);
    return 0;
}

int32_t OP_xcheck(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    return test(call, PS_isexec(PS_top()));
}
int32_t OP_rcheck(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    return test(call, !(attributes(PS_top()) & PS_NOREAD));
}
int32_t OP_wcheck(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    return test(call, !(attributes(PS_top()) & PS_NOWRITE));
}
int32_t OP_gcheck(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    return test(call, PS_gcheck(PS_top()) != 0);
}

// - null null
int32_t OP_null(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_null();
    return 0;
}
