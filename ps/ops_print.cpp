// The operators that print into the print line buffer.
#include "ps/core_ops_more.h"
#include "ps/errors.h"
#include "ps/objtext.h"
#include "ps/opstack.h"

#include <cstring>

// string print -
int32_t OP_print(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING) return PS_fail(call, PSE_typecheck);
    PS_printwrite(PS_top().value.string, static_cast<int>(PS_top().length));
    --PS_ocount;
    return 0;
}

// any = -  and  any == -: the one-line form and a line end
int32_t OP_equals(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const char* text = PS_objtext(PS_top());
    PS_printwrite(text, static_cast<int>(std::strlen(text)));
    PS_printwrite("\n", 1);
    --PS_ocount;
    return 0;
}

// - stack -  and  - pstack -
int32_t OP_stack(PSOpCall&) {
    PS_printstack();
    return 0;
}

// - prompt -
int32_t OP_prompt(PSOpCall&) { return 0; }
