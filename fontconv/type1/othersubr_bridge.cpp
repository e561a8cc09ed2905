/*
 * Carries a callothersubr from the charstring stack to the interpreter and brings numbers back.
 * The procedure number and count are taken first, then the arguments passed and the procedure run,
 * and its results popped or dropped last. Passing and running check neither count nor index again,
 * so both depend on a successful take.
 */
#include "fontconv/type1/othersubr_bridge.h"

#include <cstdio>

#include "ps/errors.h"
#include "ps/font_procedure.h"
#include "ps/message.h"
#include "ps/opstack.h"

OtherSubrTake OtherSubr_Take(FontSubset* s, const char* who, int32_t* k, int32_t* n) {
    *k = *n = -1;
    // The number k lies on top, n below it and the arguments under both: from 7 1 3 this takes k =
    // 3 and n = 1 and leaves the 7.
    if (!FontSubset_Need(s, 2, "callothersubr")) return OTHERSUBR_REFUSED;
    *k = static_cast<int32_t>(FontSubset_Pop(s));
    *n = static_cast<int32_t>(FontSubset_Pop(s));
    if (*k < 0 || *k >= s->OtherSubrCount) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: othersubr# is out of range: ", who);
        char number[16];
        std::snprintf(number, sizeof number, "%d", *k);
        PS_Message(text, number);
        return OTHERSUBR_OUT_OF_RANGE;
    }
    if (*n < 0) {
        FontSubset_Refuse(s, "callothersubr with a negative count");
        return OTHERSUBR_REFUSED;
    }
    return FontSubset_Need(s, *n, "callothersubr") ? OTHERSUBR_OK : OTHERSUBR_REFUSED;
}

void OtherSubr_PassArguments(FontSubset* s, int32_t n, float* args) {
    // With 5 8 on the stack and n = 2, args becomes 5, 8 and the pushes run 8, 5, which leaves 5
    // on top for the interpreter.
    s->StackCount -= n;
    for (int32_t i = 0; i < n; ++i) args[i] = s->Stack[s->StackCount + i];
    for (int32_t i = n - 1; i >= 0; --i) PS_push_real(args[i]);
}

void OtherSubr_Run(FontSubset* s, int32_t k) {
    if (const int32_t error = PS_RunFontProcedure(s->OtherSubrs[k], s->Font)) PS_handleerror(error);
}

void OtherSubr_DropResult() {
    if (PS_ocount > 0) --PS_ocount;
}

void OtherSubr_PopResult(FontSubset* s) {
    if (PS_ocount == 0) {
        PS_Message("Font-ERROR: ", "Empty stack after OtherSubr");
        // The 0 stands in for the missing result, so the commands that follow still find an
        // operand in its place.
        FontSubset_Push(s, 0.0f);
        return;
    }
    const PSObject& top = PS_top();
    if (PS_typeof(top) != PS_INTEGER && PS_typeof(top) != PS_REAL) {
        PS_Message("Font-ERROR: ", "invalid type returned by OtherSubr");
        FontSubset_Push(s, 0.0f);
        return;
    }
    FontSubset_Push(s, PS_typeof(top) == PS_INTEGER ? static_cast<float>(top.value.integer) : top.value.real);
    --PS_ocount;
}
