/*
 * Executes charstring operators that act on the operand stack instead of drawing, and resolves a
 * seac component code to its CharStrings entry. The callothersubr step goes back to the function
 * the caller passes in, so each walk keeps its own handling.
 */
#include "fontconv/type1/charstring_common_ops.h"

#include <cstdio>
#include <string>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/othersubr_bridge.h"
#include "ps/message.h"
#include "ps/names.h"

void Charstring_CommonOp(FontSubset* s, int32_t command, void (*callothersubr)(FontSubset*)) {
    switch (command) {
    case CS_DIV:
        if (FontSubset_Need(s, 2, "div")) {
            // The divisor is on top and is popped first: 300 2 div pushes 150.
            float b = FontSubset_Pop(s), a = FontSubset_Pop(s);
            FontSubset_Push(s, a / b);
        }
        break;
    case CS_CALLOTHERSUBR: callothersubr(s); break;
    case CS_POP: OtherSubr_PopResult(s); break;
    case CS_SETCURRENTPOINT:
        if (FontSubset_Need(s, 2, "setcurrentpoint")) s->StackCount -= 2;
        break;
    default:
        // Escaped codes are reported as their second byte, so 12 9, held as 41, prints 9.
        if (command >= CS_ESCAPED) FontSubset_ReportNumber("WARNING: charpath unknown CS ESC code: ", command - CS_ESCAPED);
        else FontSubset_ReportNumber("WARNING: charpath unknown CS code: ", command);
        break;
    }
}

int Charstring_TakeSeacComponent(FontSubset* s, int32_t code, const char* warning_head) {
    int32_t name = FontSubset_StandardName(code);
    if (name < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "No character %d in Standard encoding\n", code);
        PS_Message((std::string(warning_head) + ": incomplete seac: ").c_str(), text);
        return -1;
    }
    int index = PS_known(s->CharStrings, name);
    if (index < 0) {
        PS_Message((std::string(warning_head) + ": incomplete seac, no glyph: ").c_str(), PS_namestring(name));
        return -1;
    }
    PSObject& glyph = s->CharStrings->entries[index].value;
    // Testing before marking hands out each component once, which also ends a chain of seac glyphs
    // that refer to each other.
    if (UsedMark_Test(glyph)) return -1;
    UsedMark_Set(glyph);
    return index;
}
