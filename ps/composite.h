// Small helpers shared by the operators on arrays, strings and
// dictionaries.
#pragma once

#include <cstdint>
#include <string_view>

#include "ps/dict.h"
#include "ps/names.h"
#include "ps/object.h"

inline bool PS_is_procedure(const PSObject& o) {
    int kind = o.type & PS_DISPATCH_MASK;
    return kind == (PS_ARRAY | PS_EXEC) || kind == (PS_PACKEDARRAY | PS_EXEC);
}
inline bool PS_is_arraylike(const PSObject& o) {
    int t = PS_typeof(o);
    return t == PS_ARRAY || t == PS_PACKEDARRAY;
}
inline bool PS_is_dictlike(const PSObject& o) {
    int t = PS_typeof(o);
    return (t == PS_DICT || t == PS_EXTENDED) && o.value.dict;
}
// The name object of a text (interned, kept as a copy).
inline PSObject PS_make_name_of(std::string_view text, bool executable) {
    return PS_make_name(PS_intern_bytes(text.data(), text.size(), 1), executable);
}
// A dictionary object whose dynamic dictionary was freed.
inline bool PS_is_freed(const PSObject& o) { return PS_is_dictlike(o) && PS_dictfreed(o.value.dict); }

// A new string of n bytes (zeroed) in the current mode, stamped; its
// value is none when memory runs out.
PSObject PS_newstring(uint32_t n);

// Runs a loop body once: 0 to go on, 1 when the body left through "exit"
// (*result 0), 1 with *result set for any other ending.
inline int PS_loopbody(int32_t status, int32_t* result, int32_t invalidexit) {
    if (status == 0) return 0;
    *result = status == invalidexit ? 0 : status;
    return 1;
}
