// The dictionary stack operators and definition.
#include "ps/core_ops.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/vm.h"

// dict begin -
int32_t OP_begin(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    int type = PS_typeof(PS_top());
    if (type != PS_DICT && type != PS_EXTENDED) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_begin(PS_top().value.dict)) return PS_fail(call, error);
    --PS_ocount;
    return 0;
}

// - end -: the three permanent dictionaries stay
int32_t OP_end(PSOpCall& call) {
    if (PS_dictcount < 4) return PS_fail(call, PSE_dictstackunderflow);
    PS_end();
    return 0;
}

// key value def -: into the current dictionary
int32_t OP_def(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    bool ok;
    PSKey key = PS_objectkey(PS_top(1), 1, &ok);
    if (!ok) return PS_fail(call, PSE_typecheck);
    PSDict* dict = PS_dictstack[PS_dictcount - 1];
    if (dict->flags & PS_DICT_NOWRITE) return PS_fail(call, PSE_invalidaccess);
    const PSObject& value = PS_top();
    if ((dict->flags & PS_DICT_GLOBAL) && !PS_gcheck(value)) return PS_fail(call, PSE_invalidaccess);
    if (!PS_def(dict, key, value)) return PS_fail(call, PSE_dictfull);
    PS_ocount -= 2;
    return 0;
}
