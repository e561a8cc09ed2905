#include "ps/content_compat.h"

#include <cstring>

#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"

namespace {

// The core operators that push a standard dictionary, by operator code.
PSDict* dictionary_of_operator(uint32_t code) {
    switch (code) {
    case 58: return PS_errordict;
    case 59: return PS_systemdict;
    case 60: return PS_globaldict;
    case 61: return PS_userdict;
    default: return nullptr;
    }
}

// What drivers compare ("version cvi 2016 ge"): a level 3 printer's.
constexpr const char* CONTENT_VERSION = "3010.106";

}  // namespace

void PS_ContentValue(PSObject* value) {
    if (!PS_SafeMode() || PS_typeof(*value) != PS_OPERATOR || value->length != 0) return;
    if (PSDict* dict = dictionary_of_operator(value->value.word)) *value = PS_dictobject(dict);
}

int32_t OP_version(PSOpCall& call) {
    if (!PS_SafeMode()) return PS_fail(call, PSE_unregistered);
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    const size_t length = std::strlen(CONTENT_VERSION);
    PSObject text = PS_newstring(static_cast<uint32_t>(length));
    if (!text.value.string) return PS_fail(call, PSE_VMerror);
    std::memcpy(text.value.string, CONTENT_VERSION, length);
    text.type |= PS_NOWRITE;
    PS_ostack[PS_ocount++] = text;
    return 0;
}
