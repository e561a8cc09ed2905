// The dictionary stack operators and definition.
#include "ps/content_compat.h"
#include "ps/composite.h"
#include "ps/core_ops.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/store_gate.h"
#include "ps/vm.h"
#include "ps/core_ops_more.h"
#include "ps/save.h"

// dict begin -
int32_t OP_begin(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    // This comes before any use of the dictionary pointer, which must not be followed once the
    // dictionary is freed.
    if (PS_is_freed(PS_top())) return PS_fail(call, PSE_invalidaccess);
    int type = PS_typeof(PS_top());
    if (type != PS_DICT && type != PS_EXTENDED) return PS_fail(call, PSE_typecheck);
    // The operand is popped only after PS_begin succeeds, so a failure leaves it on the stack.
    if (int32_t error = PS_begin(PS_top().value.dict)) return PS_fail(call, error);
    --PS_ocount;
    return 0;
}

// - end -: the three permanent dictionaries stay
int32_t OP_end(PSOpCall& call) {
    // With four dictionaries one may go, leaving three; with three the call is refused.
    if (PS_dictcount < 4) return PS_fail(call, PSE_dictstackunderflow);
    PS_end();
    return 0;
}

// key value def -: into the current dictionary
int32_t OP_def(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    bool ok;
    PSKey key = PS_objectkey(PS_top(1), 1, &ok);
    // When no key can be made, key itself tells PS_keyerror which error to report. The lookup
    // operators below report a plain typecheck instead.
    if (!ok) return PS_fail(call, PS_keyerror(key));
    if (int32_t error = PS_DictStore(PS_dictstack[PS_dictcount - 1], key, PS_top())) return PS_fail(call, error);
    PS_ocount -= 2;
    return 0;
}

namespace {

// The limit also keeps n + 1 in new_dict far from overflow.
constexpr int32_t MAX_DICT = 262144;

int32_t push_dict(PSOpCall& call, PSDict* dict) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_dictobject(dict);
    return 0;
}

// Shared by OP_dict and OP_dynamicaldict. The new dictionary replaces the size in its slot, so the
// stack does not grow and needs no overflow check.
int32_t new_dict(PSOpCall& call, bool dynamic) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    if (n < 0 || n > MAX_DICT) return PS_fail(call, PSE_rangecheck);
    // One extra entry is asked for, so a size of 0 still requests a dictionary with room for one.
    PSDict* dict = dynamic ? PS_newdynadict(n + 1) : PS_newdict(n + 1);
    if (!dict) return PS_fail(call, PSE_VMerror);
    PS_top() = PS_dictobject(dict);
    // This must follow the assignment above, which fills in the whole object, save field included.
    if (dynamic) PS_top().save = 0;
    return 0;
}

}  // namespace

// n dict dict: room for one more than asked
int32_t OP_dict(PSOpCall& call) { return new_dict(call, false); }

// n dynamicaldict dict: a dictionary on the heap, outside save and restore
// (and so out of document content's reach)
int32_t OP_dynamicaldict(PSOpCall& call) {
    // The gate is tested before the operands, so a closed global VM gives invalidaccess even on an
    // empty stack.
    if (PS_GlobalVMClosed()) return PS_fail(call, PSE_invalidaccess);
    return new_dict(call, true);
}

// dict freedict -: refused while anything still reaches the dictionary
int32_t OP_freedict(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top())) return PS_fail(call, PSE_invalidaccess);
    const PSObject& o = PS_top();
    int t = PS_typeof(o);
    PSDict* dict = o.value.dict;
    // The type is tested before the flags are read, since the pointer means nothing for other
    // types. Dictionaries without the dynamic flag, such as those not made on the heap, are a
    // typecheck.
    if ((t != PS_DICT && t != PS_EXTENDED) || !dict || !(dict->flags & PS_DICT_DYNAMIC))
        return PS_fail(call, PSE_typecheck);
    if (PS_GlobalVMClosed()) return PS_fail(call, PSE_invalidaccess);
    // The scan stops below the top because the operand itself always matches. After a dup the
    // second copy is found at the next slot down and the call is refused.
    for (int i = 0; i < PS_ocount - 1; ++i) {
        int ti = PS_typeof(PS_ostack[i]);
        if ((ti == PS_DICT || ti == PS_EXTENDED) && PS_ostack[i].value.dict == dict)
            return PS_fail(call, PSE_invalidaccess);
    }
    // A dictionary that is still open on the dictionary stack would otherwise leave a dangling
    // entry for later lookups and definitions.
    for (int i = 0; i < PS_dictcount; ++i)
        if (PS_dictstack[i] == dict) return PS_fail(call, PSE_invalidaccess);
    if (PS_DynaContext == dict) return PS_fail(call, PSE_invalidaccess);
    // The operand goes first, so the live part of the stack no longer holds the pointer when the
    // memory is released.
    --PS_ocount;
    PS_freedict(dict);
    return 0;
}

// dict maxlength n
int32_t OP_maxlength(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top())) return PS_fail(call, PSE_invalidaccess);
    // Only PS_DICT is accepted here and in undef, while begin, known and freedict also take
    // PS_EXTENDED.
    if (PS_typeof(PS_top()) != PS_DICT || !PS_top().value.dict) return PS_fail(call, PSE_typecheck);
    PS_top() = PS_make_int(PS_top().value.dict->maxlength);
    return 0;
}

// dict key undef -: an absent key is no error
int32_t OP_undef(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top(1))) return PS_fail(call, PSE_invalidaccess);
    const PSObject& d = PS_top(1);
    if (PS_typeof(d) != PS_DICT || !d.value.dict) return PS_fail(call, PSE_typecheck);
    bool ok;
    PSKey key = PS_objectkey(PS_top(), -1, &ok);
    if (!ok) return PS_fail(call, PSE_typecheck);
    // A string whose key comes back as 0 counts as absent, so nothing is removed and the operands
    // are simply dropped. A key of 0 from another type still goes to PS_DictRemove.
    if (!(PS_typeof(PS_top()) == PS_STRING && key == 0))
        if (int32_t e = PS_DictRemove(d.value.dict, key)) return PS_fail(call, e);
    PS_ocount -= 2;
    return 0;
}

// key load value
int32_t OP_load(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject o = PS_top();
    bool ok;
    // Only ok matters here and the key is discarded. PS_load takes the object itself and replaces
    // it with the value found.
    PS_objectkey(o, -1, &ok);
    if (!ok) return PS_fail(call, PSE_typecheck);
    if (!PS_load(&o)) return PS_fail(call, PSE_undefined);
    // The value passes through PS_ContentValue while still in the local copy, so the stack never
    // shows it as it was before that call.
    PS_ContentValue(&o);
    PS_top() = o;
    return 0;
}

// dict key known bool
int32_t OP_known(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top(1))) return PS_fail(call, PSE_invalidaccess);
    const PSObject& d = PS_top(1);
    int t = PS_typeof(d);
    if ((t != PS_DICT && t != PS_EXTENDED) || !d.value.dict) return PS_fail(call, PSE_typecheck);
    bool ok;
    PSKey key = PS_objectkey(PS_top(), -1, &ok);
    if (!ok) return PS_fail(call, PSE_typecheck);
    // PS_known answers with a negative number for an absent key, so 0 counts as found. A string
    // with key 0 is false without a search, matching undef.
    bool known = !(PS_typeof(PS_top()) == PS_STRING && key == 0) && PS_known(d.value.dict, key) >= 0;
    --PS_ocount;
    PS_top() = PS_make_bool(known);
    return 0;
}

// key where dict true | false: name and integer keys only
int32_t OP_where(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject& k = PS_top();
    int t = PS_typeof(k);
    if (t != PS_NAME && t != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    bool ok;
    PSDict* found = PS_where(PS_objectkey(k, -1, &ok));
    // A miss overwrites the key with false and needs no extra slot. Only a hit grows the stack,
    // which is why the overflow test comes after this branch.
    if (!found) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    if (PS_ocount + 1 >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_top() = PS_dictobject(found);
    // The type bits are forced to PS_DICT and the other bits kept, so maxlength and undef, which
    // refuse PS_EXTENDED, accept the result.
    PS_top().type = static_cast<uint8_t>((PS_top().type & ~PS_TYPE_MASK) | PS_DICT);
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

int32_t OP_errordict(PSOpCall& call) { return push_dict(call, PS_errordict); }
int32_t OP_systemdict(PSOpCall& call) { return push_dict(call, PS_systemdict); }
int32_t OP_globaldict(PSOpCall& call) { return push_dict(call, PS_globaldict); }
int32_t OP_userdict(PSOpCall& call) { return push_dict(call, PS_userdict); }
int32_t OP_customdict(PSOpCall& call) { return push_dict(call, PS_customdict); }
// The same entry that OP_def stores into.
int32_t OP_currentdict(PSOpCall& call) { return push_dict(call, PS_dictstack[PS_dictcount - 1]); }

// - countdictstack n
int32_t OP_countdictstack(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_int(PS_dictcount);
    return 0;
}

// - cleardictstack -: back to the three permanent dictionaries
int32_t OP_cleardictstack(PSOpCall&) {
    // The count is cut directly instead of through PS_end, so PS_DictStackChanged has to be told
    // afterwards.
    if (PS_dictcount > 3) PS_dictcount = 3;
    PS_DictStackChanged();
    return 0;
}

// array dictstack subarray: bottom first
int32_t OP_dictstack(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject a = PS_top();
    if (PS_typeof(a) != PS_ARRAY) return PS_fail(call, PSE_typecheck);
    if (a.length < static_cast<uint32_t>(PS_dictcount)) return PS_fail(call, PSE_rangecheck);
    // Every store is checked before the first one is made, so a refusal in this pass leaves the
    // array untouched rather than half filled.
    for (int i = 0; i < PS_dictcount; ++i)
        if (int32_t e = PS_ArrayStoreCheck(a, PS_dictobject(PS_dictstack[i]))) return PS_fail(call, e);
    for (int i = 0; i < PS_dictcount; ++i)
        if (int32_t e = PS_arrayput(a, i, PS_dictobject(PS_dictstack[i]))) return PS_fail(call, e);
    // The result covers only the filled part: with four dictionaries open, an array of ten comes
    // back as a subarray of four.
    a.length = static_cast<uint32_t>(PS_dictcount);
    PS_top() = a;
    return 0;
}
