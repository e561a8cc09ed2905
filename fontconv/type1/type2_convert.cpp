/*
 * Rewrites Type 1 charstrings as Type 2 in two passes over each glyph. The first pass collects the
 * stems in the hint table, because Type 2 declares them ahead of the outline; the second
 * interprets the commands again and writes their Type 2 counterparts. RecomputeGlyphToT2 drives
 * both, and RecomputeCharStringToT2 reads the tokens, calling itself for subroutines so that their
 * contents end up inline. The passes share the state in FontSubset: the operand stack, the pending
 * move, the hint mask and the flex points.
 */
#include "fontconv/type1/type2_convert.h"

#include <cstdio>
#include <string>

#include "fontconv/type1/charstring_analysis.h"
#include "fontconv/type1/charstring_common_ops.h"
#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/charstring_rebuild.h"
#include "fontconv/type1/charstring_writer.h"
#include "fontconv/type1/hint_table.h"
#include "fontconv/type1/othersubr_bridge.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

// HintMarks counts the marks since the last clear; at zero there is no mask to write.
void clear_mask(FontSubset* s) {
    for (uint8_t& byte : s->HintMask) byte = 0;
    s->HintMarks = 0;
}

// The stems were already declared by T2_PutHints, so this only sets their mask bits and drops the
// operands. Type 1 measures vertical stems from the side bearing point and Type 2 from the origin:
// with a side bearing of 35, a stem at 10 is looked up at 45.
void mark_stems(FontSubset* s, int32_t kind, int32_t stems) {
    if (!FontSubset_Need(s, 2 * stems, "stem hint")) return;
    float offset = kind == HINT_VERTICAL ? static_cast<float>(s->SideBearingX) : 0.0f;
    int32_t base = s->StackCount - 2 * stems;
    for (int32_t i = 0; i < stems; ++i) Hint_Mark(s, kind, s->Stack[base + 2 * i] + offset, s->Stack[base + 2 * i + 1]);
    s->StackCount = base;
}

void side_bearing(FontSubset* s, int32_t operands) {
    if (!FontSubset_Need(s, operands, operands == 2 ? "hsbw" : "sbw")) return;
    const float* v = s->Stack + s->StackCount - operands;
    // hsbw: sbx wx; sbw: sbx sby wx wy.
    float width = operands == 2 ? v[1] : v[2];
    // Type 2 has no side bearing operator, so the value waits here and is added to the first move.
    s->PendingMove[0] = v[0];
    s->PendingMove[1] = operands == 2 ? 0.0f : v[1];
    if (operands == 2) s->SideBearingX = static_cast<int32_t>(v[0]);
    s->StackCount -= operands;
    // The width must precede the stems: Type 2 takes it as an extra number before the first
    // operator that clears the stack.
    CS_PutNumber(s, CS_Round(width));
    T2_PutHints(s);
}

void move(FontSubset* s, int command) {
    int32_t operands = command == CS_RMOVETO ? 2 : 1;
    if (!FontSubset_Need(s, operands, "moveto")) return;
    const float* v = s->Stack + s->StackCount - operands;
    if (command == CS_RMOVETO) {
        s->PendingMove[0] += v[0];
        s->PendingMove[1] += v[1];
    } else if (command == CS_HMOVETO) {
        s->PendingMove[0] += v[0];
    } else {
        s->PendingMove[1] += v[0];
    }
    s->StackCount -= operands;
    // Moves inside a flex are not written. They add up to the position relative to the flex start,
    // which othersubr 2 then records.
    if (s->Flex) {
        s->FlexSum[0] += s->PendingMove[0];
        s->FlexSum[1] += s->PendingMove[1];
    } else {
        FontSubset_Push(s, s->PendingMove[0]);
        FontSubset_Push(s, s->PendingMove[1]);
        T2_PutHintMask(s);
        CS_PutOp(s, 2, CS_RMOVETO);
    }
    // Resetting after each move makes the side bearing count once: 50 500 hsbw 10 0 rmoveto 5 5
    // rmoveto gives 60 0 and then 5 5.
    s->PendingMove[0] = s->PendingMove[1] = 0.0f;
}

void draw(FontSubset* s, int32_t operands, int command) {
    // The mask goes out before the operands, because hintmask clears the Type 2 stack and would
    // take them with it.
    T2_PutHintMask(s);
    CS_PutOp(s, operands, command);
}

// The interpreter's top number (the flex height), dropped; 0 when none.
float take_flex_height() {
    float height = 0.0f;
    if (PS_ocount > 0) {
        const PSObject& top = PS_top();
        if (PS_typeof(top) == PS_INTEGER) height = static_cast<float>(top.value.integer);
        if (PS_typeof(top) == PS_REAL) height = top.value.real;
    }
    OtherSubr_DropResult();
    return height;
}

// The reference point and six points since flex start make the two
// curves of the flex operator, each point relative to the one before.
void end_flex(FontSubset* s) {
    // Seven points are the reference point and six curve points. Point 0 is skipped and the first
    // pair is taken from the flex start: after 10 0, the points 20 5 and 30 10 give 20 5 and 10 5.
    // Twelve coordinates and the height make the 13 operands.
    if (s->FlexCount == 7) {
        float previous[2] = {0.0f, 0.0f};
        for (int i = 1; i <= 6; ++i) {
            FontSubset_Push(s, s->FlexPoints[i][0] - previous[0]);
            FontSubset_Push(s, s->FlexPoints[i][1] - previous[1]);
            previous[0] = s->FlexPoints[i][0];
            previous[1] = s->FlexPoints[i][1];
        }
        FontSubset_Push(s, take_flex_height());
        T2_PutHintMask(s);
        CS_PutOp(s, 13, CS_FLEX);
    } else {
        PS_Message("WARNING: Inconsistent Flex, Use straight line", nullptr);
        // FlexSum holds the whole distance covered, so the line ends where the moves led and the
        // rest of the outline keeps its position.
        FontSubset_Push(s, s->FlexSum[0]);
        FontSubset_Push(s, s->FlexSum[1]);
        T2_PutHintMask(s);
        CS_PutOp(s, 2, CS_RLINETO);
        // The height is dropped in this branch too, to leave the interpreter's stack as a proper
        // flex does.
        OtherSubr_DropResult();
    }
    s->Flex = false;
}

void convert_othersubr(FontSubset* s) {
    int32_t k, n;
    OtherSubrTake taken = OtherSubr_Take(s, "RecomputeCharString", &k, &n);
    if (taken == OTHERSUBR_REFUSED) return;
    // The OpenType path keeps the fixed handling of 0 to 3 for a font
    // whose OtherSubrs are fewer.
    if (taken == OTHERSUBR_OUT_OF_RANGE &&
        (!s->OpenType || k < 0 || k > 3 || n < 0 || !FontSubset_Need(s, n, "callothersubr")))
        return;
    float args[FONT_SUBSET_STACK];
    // Arguments travel over the interpreter's stack, where a later pop finds them.
    OtherSubr_PassArguments(s, n, args);
    switch (k) {
    case 0: end_flex(s); break;
    case 1:
        s->Flex = true;
        s->FlexSum[0] = s->FlexSum[1] = 0.0f;
        s->FlexCount = 0;
        break;
    case 2:
        // The count grows only with a stored point, so points beyond the capacity are ignored.
        if (s->FlexCount < s->FlexCapacity) {
            s->FlexPoints[s->FlexCount][0] = s->FlexSum[0];
            s->FlexPoints[s->FlexCount][1] = s->FlexSum[1];
            ++s->FlexCount;
        }
        break;
    // Hint replacement starts a new set of marks. In "5 1 3 callothersubr pop callsubr" the 5
    // comes back through pop, and subroutine 5 then marks its stems.
    case 3: clear_mask(s); break;
    default: OtherSubr_Run(s, k); break;
    }
}

int convert_callsubr(FontSubset* s) {
    const PSObject* called = FontSubset_CalledSubr(s, "RecomputeCharString: Illegal call of unexistant subroutine: ");
    // A missing subroutine counts as one that returned at once: the caller goes on with its next
    // command.
    if (!called) return REBUILD_END;
    const PSObject& subr = *called;
    const bool trace = s->OpenType && s->Trace;
    if (trace) std::fprintf(stderr, "{%d:", static_cast<int>(called - s->Subrs));
    ++s->Depth;
    int r = RecomputeCharStringToT2(s, FontSubset_Bytes(subr), static_cast<int32_t>(subr.length));
    --s->Depth;
    if (trace) std::fprintf(stderr, "}");
    return r;
}

// seac becomes "adx ady bchar achar endchar": the accent's offset is
// taken from the base's origin, so the side bearings are folded in.
int seac(FontSubset* s) {
    if (!FontSubset_Need(s, 5, "seac")) return REBUILD_END;
    float* v = s->Stack + s->StackCount - 5;
    float asb = v[0], adx = v[1], ady = v[2], base = v[3], accent = v[4];
    s->StackCount -= 5;
    // With "20 600 hsbw 5 150 10 65 194 seac" this is 150 - 5 + 20 = 165. The pending move still
    // holds the side bearing when no move came before.
    FontSubset_Push(s, adx - asb + s->PendingMove[0]);
    FontSubset_Push(s, ady);
    FontSubset_Push(s, base);
    FontSubset_Push(s, accent);
    CS_PutOp(s, 4, CS_ENDCHAR);
    // Both codes go back on the stack after the operator is written, for RecomputeGlyphToT2 to
    // convert the parts; it pops the accent first.
    FontSubset_Push(s, static_cast<float>(static_cast<int32_t>(base)));
    FontSubset_Push(s, static_cast<float>(static_cast<int32_t>(accent)));
    return REBUILD_SEAC;
}

// One command; a result other than 1 ends this charstring with it.
int convert_command(FontSubset* s, int command) {
    switch (command) {
    case CS_HSTEM: mark_stems(s, HINT_HORIZONTAL, 1); break;
    case CS_VSTEM: mark_stems(s, HINT_VERTICAL, 1); break;
    case CS_HSTEM3: mark_stems(s, HINT_HORIZONTAL, 3); break;
    case CS_VSTEM3: mark_stems(s, HINT_VERTICAL, 3); break;
    case CS_HSBW: side_bearing(s, 2); break;
    case CS_SBW: side_bearing(s, 4); break;
    case CS_RMOVETO: case CS_HMOVETO: case CS_VMOVETO: move(s, command); break;
    case CS_RLINETO: draw(s, 2, command); break;
    case CS_HLINETO: case CS_VLINETO: draw(s, 1, command); break;
    case CS_RRCURVETO: draw(s, 6, command); break;
    case CS_VHCURVETO: case CS_HVCURVETO: draw(s, 4, command); break;
    // Type 2 closes a path by itself at the next move or at endchar, so closepath needs no
    // counterpart.
    case CS_CLOSEPATH: case CS_UNUSED15: case CS_DOTSECTION: break;
    case CS_CALLSUBR: {
        int r = convert_callsubr(s);
        // An endchar or seac inside a subroutine ends the whole glyph, so it is passed up through
        // every level; a plain return lets this charstring continue.
        if (r == REBUILD_ENDCHAR || r == REBUILD_SEAC) return r;
        break;
    }
    case CS_RETURN: return REBUILD_END;
    case CS_ENDCHAR: CS_PutOp(s, 0, CS_ENDCHAR); return REBUILD_ENDCHAR;
    case CS_SEAC: return seac(s);
    default: Charstring_CommonOp(s, command, convert_othersubr); break;
    }
    return 1;
}

void convert_component(FontSubset* s, int32_t code) {
    const int index = Charstring_TakeSeacComponent(s, code, "WARNING");
    if (index < 0) return;
    // Operands left from the composite glyph are dropped before the component is converted.
    s->StackCount = 0;
    RecomputeGlyphToT2(s, index);
}

void append_hint(std::string* text, const HintEntry& h, const char* after) {
    char part[64];
    std::snprintf(part, sizeof part, "%s%g+%g%s", h.kind == HINT_HORIZONTAL ? "H" : "V", static_cast<double>(h.position),
                  static_cast<double>(h.width), after);
    *text += part;
}

void trace_convert_command(int command) {
    char text[32];
    std::snprintf(text, sizeof text, "Cmd: <%d>", command >= CS_ESCAPED ? CS_ESCAPE : command);
    PS_Message("RecomputeCharStringToT2: ", text);
    if (command >= CS_ESCAPED) std::fprintf(stderr, "[%d]", command - CS_ESCAPED);
}

void trace_number(const FontSubset* s, float value) {
    char text[48];
    std::snprintf(text, sizeof text, "Push: %d: %d", s->StackCount, CS_Round(value));
    PS_Message("RecomputeCharStringToT2: ", text);
}

}  // namespace

void Hint_Mark(FontSubset* s, int32_t kind, float position, float width) {
    // Without hint replacement all declared stems stay in force and no mask is needed.
    if (s->HintReplacements == 0) return;
    int i = Hint_Find(s, kind, position, width);
    if (i >= 0) {
        // Bits run from the high end of each byte in table order: stem 18 sets 0x20 in byte 2.
        // Type 2 counts horizontal stems before vertical ones, so the table must be sorted that
        // way before marking.
        s->HintMask[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        ++s->HintMarks;
        return;
    }
    std::string text;
    append_hint(&text, HintEntry{kind, position, width}, " in ");
    for (int j = 0; j < s->HintCount; ++j) append_hint(&text, s->Hints[j], " ");
    PS_Message("WARNING: Can't locate hint ", text.c_str());
}

void T2_PutHints(FontSubset* s) {
    const int kinds[2][2] = {{HINT_HORIZONTAL, CS_HSTEM}, {HINT_VERTICAL, CS_VSTEM}};
    for (const auto& [kind, plain_command] : kinds) {
        int written = 0;
        float previous_end = 0.0f;
        for (int i = 0; i < s->HintCount; ++i) {
            const HintEntry& h = s->Hints[i];
            if (h.kind != kind) continue;
            // Both edges are rounded, not the width, and the next stem starts from the rounded
            // end, so rounding errors don't add up. A stem at 10.4 of width 20.3 gives 10 and 31 -
            // 10 = 21.
            CS_PutNumber(s, CS_Round(h.position) - (written ? CS_Round(previous_end) : 0));
            CS_PutNumber(s, CS_Round(h.position + h.width) - CS_Round(h.position));
            previous_end = h.position + h.width;
            ++written;
        }
        if (written) {
            int command = plain_command == CS_HSTEM ? CS_HSTEMHM : CS_VSTEMHM;
            // The hm forms announce that masks follow; a glyph without replacement keeps the plain
            // operators.
            CS_PutByte(s, s->HintReplacements > 0 ? command : plain_command);
        }
    }
    clear_mask(s);
}

void T2_PutHintMask(FontSubset* s) {
    // With no marks since the last mask nothing is written, and the mask before stays in force.
    if (s->HintReplacements > 0 && s->HintMarks > 0) {
        CS_PutByte(s, CS_HINTMASK);
        // One bit per declared stem, filled up to whole bytes: 19 stems take (19 + 7) / 8 = 3.
        for (int i = 0; i < (s->HintCount + 7) / 8; ++i) CS_PutByte(s, s->HintMask[i]);
    }
    clear_mask(s);
}

int RecomputeCharStringToT2(FontSubset* s, const uint8_t* bytes, int32_t length) {
    std::vector<uint8_t> plain;
    if (!CharString_Decrypt(bytes, length, s->LenIV, &plain)) return REBUILD_END;
    size_t position = 0;
    CharStringToken token;
    const bool trace = s->OpenType && s->Trace;
    // Refused is tested at every nesting level, so a refusal in a subroutine also stops its
    // callers.
    while (!s->Refused && CharString_NextToken(plain, &position, &token)) {
        if (token.is_number) {
            FontSubset_Push(s, token.number);
            if (trace) trace_number(s, token.number);
            continue;
        }
        if (trace) trace_convert_command(token.command);
        int r = convert_command(s, token.command);
        if (r != 1) return r;
    }
    return REBUILD_END;
}

bool RecomputeGlyphToT2(FontSubset* s, int32_t index) {
    PSDictEntry& entry = s->CharStrings->entries[index];
    PSKey name = entry.key;
    // The interpreter's operand stack carries othersubr arguments; whatever
    // a broken glyph leaves there is taken off again.
    const int interpreter_depth = PS_ocount;
    s->Type2Numbers = true;
    Hint_Clear(s);
    // The stems must be known and sorted before the second pass, since its hsbw or sbw writes them
    // all and the masks use their indexes.
    if (name >= 0) ProcessGlyph(s, static_cast<int32_t>(name), ANALYSE_HINTS);
    if (PS_ocount > interpreter_depth) PS_ocount = interpreter_depth;
    Hint_Sort(s);
    CS_StartOutput(s);
    s->Flex = false;
    s->FlexCount = 0;
    s->PendingMove[0] = s->PendingMove[1] = 0.0f;
    s->StackCount = 0;
    s->Depth = 0;
    s->Refused = false;
    int r = RecomputeCharStringToT2(s, FontSubset_Bytes(entry.value), static_cast<int32_t>(entry.value.length));
    if (PS_ocount > interpreter_depth) PS_ocount = interpreter_depth;
    // Type 2 glyphs must end in endchar; a refused or cut glyph gets one.
    if (s->Refused || r == REBUILD_END) CS_PutOp(s, 0, CS_ENDCHAR);
    // The glyph is stored before its seac parts are converted, because converting them restarts
    // the output, the hint table and the operand stack.
    bool stored = NewCharStrings_Store(s, name);
    // The OpenType path converts every glyph anyway: seac parts are not
    // pulled in.
    if (r == REBUILD_SEAC && s->StackCount >= 2 && !s->OpenType) {
        // Both codes are popped before the first conversion, which would otherwise clear the
        // second one from the stack.
        int32_t accent = static_cast<int32_t>(FontSubset_Pop(s));
        int32_t base = static_cast<int32_t>(FontSubset_Pop(s));
        convert_component(s, accent);
        convert_component(s, base);
    }
    s->Type2Numbers = false;
    return stored;
}
