/*
 * Puts a check in front of each change to an array or dictionary, and makes the change only when
 * the check gives 0. Both checks test write access first, then whether a global container may hold
 * the value, and the safe mode's rules last.
 */
#include "ps/store_gate.h"

#include "ps/errors.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/vm.h"

int32_t PS_ArrayStoreCheck(const PSObject& array, const PSObject& value) {
    const int type = PS_typeof(array);
    if (type != PS_ARRAY && type != PS_PACKEDARRAY) return PSE_typecheck;
    if (array.type & PS_NOWRITE) return PSE_invalidaccess;
    if (PS_isglobal(array) && !PS_gcheck(value)) return PSE_invalidaccess;
    return PS_SafeGlobalObjectCheck(array);
}

int32_t PS_ArrayStore(const PSObject& array, int64_t index, const PSObject& value) {
    // The index is not looked at here; PS_arrayput refuses one out of range, so an access error is
    // reported before a range error.
    if (int32_t e = PS_ArrayStoreCheck(array, value)) return e;
    return PS_arrayput(array, index, value);
}

int32_t PS_DictStoreCheck(PSDict* dict, PSKey key, const PSObject* value) {
    if (!dict || PS_dictfreed(dict) || (dict->flags & PS_DICT_NOWRITE)) return PSE_invalidaccess;
    // A removal passes no value, so there is nothing to test against a global dictionary.
    if (value && (dict->flags & PS_DICT_GLOBAL) && !PS_gcheck(*value)) return PSE_invalidaccess;
    return PS_SafeDictStoreCheck(dict, key, value);
}

int32_t PS_DictStore(PSDict* dict, PSKey key, const PSObject& value) {
    if (int32_t e = PS_DictStoreCheck(dict, key, &value)) return e;
    return PS_def(dict, key, value) ? 0 : PSE_dictfull;
}

int32_t PS_DictRemove(PSDict* dict, PSKey key) {
    if (int32_t e = PS_DictStoreCheck(dict, key, nullptr)) return e;
    const int32_t e = PS_undef(dict, key);
    return e == PSE_undefined ? 0 : e;
}
