// The filter operator and filterdict.
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/kernel.h"
#include "ps/ops_file.h"
#include "ps/opstack.h"

// source ... name filter file: filterdict's definition of the name runs
// when it has one, else the filter table makes it
int32_t OP_filter(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_NAME) return PS_fail(call, PSE_typecheck);
    auto name = static_cast<int32_t>(PS_top().value.word);
    --PS_ocount;
    bool raised = false;
    int32_t error = Filter_Make(name, call.frame, &raised);
    if (error && !raised) return PS_fail(call, error);
    return error;
}

// - filterdict dict
int32_t OP_filterdict(PSOpCall& call) {
    if (PS_push(PS_dictobject(PS_filterdict))) return PS_fail(call, PSE_stackoverflow);
    return 0;
}

// string /StringDecode file: a read-only stream over the string's bytes
int32_t OP_StringDecode(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject& string = PS_top();
    if (PS_typeof(string) != PS_STRING) return PS_fail(call, PSE_typecheck);
    int index;
    int32_t error = PS_stringfile(reinterpret_cast<const unsigned char*>(string.value.string),
                                  static_cast<int32_t>(string.length), &index);
    if (error) return PS_fail(call, error);
    PS_top() = PS_fileobject(index);
    return 0;
}
