#include "ps/content_compat.h"

#include <cstring>

#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/names.h"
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

// The number internaldict asks for, as every PostScript printer has it.
constexpr int32_t INTERNALDICT_PASSWORD = 1183615869;

// The size of the dictionary content gets: Adobe's fonts make their own
// internaldict of 25 entries where a printer has none.
constexpr int32_t CONTENT_INTERNALDICT_SIZE = 25;

// What drivers compare ("version cvi 2016 ge"): a level 3 printer's.
constexpr const char* CONTENT_VERSION = "3010.106";

}  // namespace

void PS_ContentValue(PSObject* value) {
    if (!PS_SafeMode() || PS_typeof(*value) != PS_OPERATOR || value->length != 0) return;
    if (PSDict* dict = dictionary_of_operator(value->value.word)) *value = PS_dictobject(dict);
}

bool PS_ContentRunsInternaldict(const PSObject& name, const PSObject& value) {
    return PS_typeof(value) == PS_DICT && PS_internaldict && value.value.dict == PS_internaldict && PS_SafeMode() &&
           name.value.word == static_cast<uint32_t>(PS_intern("internaldict", 0));
}

int32_t PS_ContentInternaldict() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    const PSObject& password = PS_ostack[PS_ocount - 1];
    if (PS_typeof(password) != PS_INTEGER || password.value.integer != INTERNALDICT_PASSWORD) return PSE_invalidaccess;
    PSDict* own = PS_newdict(CONTENT_INTERNALDICT_SIZE);
    if (!own) return PSE_VMerror;
    PS_ostack[PS_ocount - 1] = PS_dictobject(own);
    return 0;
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
