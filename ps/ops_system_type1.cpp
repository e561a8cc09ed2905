// Type 1 encryption (the eexec cipher of ps/filters/eexec.h) and the
// walk over a Type 1 charstring.
#include <cstring>
#include <span>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/filters/eexec.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/save.h"

namespace {

// string key op string key': the string changed in place
template <class Crypt>
int32_t crypt_in_place(PSOpCall& call, Crypt crypt) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    PSObject& key = PS_top();
    const PSObject& string = PS_top(1);
    if (PS_typeof(key) != PS_INTEGER || PS_typeof(string) != PS_STRING) return PS_fail(call, PSE_typecheck);
    if (int32_t e = PS_stringchange(string, 0, string.length)) return PS_fail(call, e);
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(string.value.string), string.length);
    key = PS_make_int(crypt(bytes, static_cast<uint16_t>(key.value.integer)));
    return 0;
}

// What the walk runs for command c: the procedure operand with c pushed,
// or the dictionary's entry for c, or its Default with c pushed. 0, or
// "undefined" / "typecheck" for a dictionary without a usable entry.
int32_t find_action(int32_t c, const PSObject& action, PSObject* proc, bool* push_code) {
    *proc = action;
    *push_code = true;
    if (PS_typeof(action) != PS_DICT) return 0;
    if (PSObject* entry = PS_lookup(action.value.dict, PS_intkey(c))) {
        *proc = *entry;
        *push_code = false;
    } else if (PSObject* fallback = PS_lookup(action.value.dict, PS_intern("Default", 0))) {
        *proc = *fallback;
    } else {
        return PSE_undefined;
    }
    bool procedure = (PS_typeof(*proc) == PS_ARRAY || PS_typeof(*proc) == PS_PACKEDARRAY) && PS_isexec(*proc);
    return procedure || PS_typeof(*proc) == PS_OPERATOR ? 0 : PSE_typecheck;
}

}  // namespace

int32_t OP_type1decrypt(PSOpCall& call) { return crypt_in_place(call, pellix::ps::eexec_decrypt_in_place); }
int32_t OP_type1encrypt(PSOpCall& call) {
    return crypt_in_place(call, [](std::span<uint8_t> bytes, uint16_t key) {
        pellix::ps::EexecEncoder encoder(key);
        encoder.encode(bytes);
        return encoder.key();
    });
}

// charstring lenIV dict-or-proc type1forall -
// The charstring is decrypted into a scratch copy: the font's own bytes
// stay enciphered (the font may be walked again or rendered afterwards).
// A negative lenIV, as in Type 1 fonts, marks a charstring kept in clear.
int32_t OP_type1forall(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    PSObject action = PS_top();
    const PSObject& len_iv = PS_top(1);
    const PSObject& charstring = PS_top(2);
    bool procedure = (PS_typeof(action) == PS_ARRAY || PS_typeof(action) == PS_PACKEDARRAY) && PS_isexec(action);
    if ((!procedure && PS_typeof(action) != PS_DICT) || PS_typeof(len_iv) != PS_INTEGER ||
        PS_typeof(charstring) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    std::vector<unsigned char> plain(charstring.value.string, charstring.value.string + charstring.length);
    size_t skip = 0;
    if (len_iv.value.integer >= 0) {
        pellix::ps::eexec_decrypt_in_place(plain, pellix::ps::kCharstringKey);
        skip = static_cast<size_t>(len_iv.value.integer);
    }
    PS_ocount -= 3;
    size_t i = skip;
    while (i < plain.size()) {
        unsigned v = plain[i++];
        int32_t result;
        if (v >= 32) {
            int32_t number;
            if (v <= 246) {
                number = static_cast<int32_t>(v) - 139;
            } else if (v <= 254) {
                if (i >= plain.size()) break;
                int32_t w = plain[i++];
                number = v <= 250 ? (static_cast<int32_t>(v) - 247) * 256 + w + 108
                                  : -(static_cast<int32_t>(v) - 251) * 256 - w - 108;
            } else {
                if (i + 4 > plain.size()) break;
                uint32_t u = (uint32_t{plain[i]} << 24) | (uint32_t{plain[i + 1]} << 16) |
                             (uint32_t{plain[i + 2]} << 8) | plain[i + 3];
                i += 4;
                number = static_cast<int32_t>(u);
            }
            if (PS_push_int(number)) return PS_raise(PSE_stackoverflow, call.frame, call.object, PS_ocount);
            continue;
        }
        int32_t command = static_cast<int32_t>(v);
        if (v == 12) {
            if (i >= plain.size()) break;
            command = 32 + plain[i++];
        }
        PSObject proc;
        bool push_code;
        if (int32_t error = find_action(command, action, &proc, &push_code))
            return PS_raise(error, call.frame, call.object, PS_ocount);
        if (push_code && PS_push_int(command)) return PS_raise(PSE_stackoverflow, call.frame, call.object, PS_ocount);
        result = PS_execobject(proc, call.frame);
        if (result == PSE_invalidexit) return 0;
        if (result) return result;
    }
    return 0;
}
