/*
 * Checks an operator's operands against the kinds it lists and reads them as C++ values, popping
 * nothing. An operator calls need() first, because number() and text() pick the value's field by
 * type and rely on that check.
 */
#include "dvi/preview/family_call.h"

#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/opstack.h"

namespace {

bool accepts(int kind, const PSObject& o) {
    const int type = PS_typeof(o);
    switch (kind) {
    case OPERAND_NUMBER: return type == PS_INTEGER || type == PS_REAL;
    case OPERAND_TEXT: return type == PS_STRING || type == PS_UNICODESTRING;
    case OPERAND_PROC: return PS_is_procedure(o);
    case OPERAND_ANY: return true;
    default: return type == kind;
    }
}

}  // namespace

int32_t FamilyCall::need(std::initializer_list<int> kinds) const {
    const int n = static_cast<int>(kinds.size());
    if (count < n) return PSE_stackunderflow;
    // Kinds run bottom to top while depth 0 is the top: of three kinds, the first is tested at
    // depth 2 and the last at 0.
    int depth = n - 1;
    for (int kind : kinds) {
        if (!accepts(kind, at(depth))) return PSE_typecheck;
        --depth;
    }
    return 0;
}

float FamilyCall::number(int depth) const {
    const PSObject& o = at(depth);
    // Whatever is not a real is read as an integer, so other types must be refused beforehand.
    return PS_typeof(o) == PS_REAL ? o.value.real : static_cast<float>(o.value.integer);
}

std::string FamilyCall::text(int depth) const {
    const PSObject& o = at(depth);
    if (PS_typeof(o) == PS_UNICODESTRING) {
        std::string out;
        for (uint32_t i = 0; i < o.length; ++i) out += static_cast<char>(o.value.unicode[i]);
        return out;
    }
    return o.value.string ? std::string(o.value.string, o.length) : std::string();
}

void Report_Not_Available(const char* operator_name, const char* feature) {
    std::string text = std::string(operator_name) + ": " + feature + " is not available yet";
    Preview_Post("WARNING: ", text.c_str(), LKD_KIND_WARNING);
}
