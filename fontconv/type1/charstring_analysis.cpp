#include "fontconv/type1/charstring_analysis.h"

#include <cstdio>
#include <vector>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/glyph_box.h"
#include "fontconv/type1/hint_table.h"
#include "fontconv/type1/othersubr_bridge.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

float top(const FontSubset* s, int depth) { return s->Stack[s->StackCount - 1 - depth]; }

// seac in mode 0: the component glyph at a StandardEncoding code joins the
// subset and is walked for what it needs in turn.
void mark_component(FontSubset* s, int32_t code) {
    int32_t name = FontSubset_StandardName(code);
    if (name < 0) {
        std::fprintf(stderr, "No character %d in Standard encoding\n", code);
        return;
    }
    PSObject* glyph = PS_lookup(s->CharStrings, name);
    if (!glyph || !FontSubset_Bytes(*glyph)) {
        std::fprintf(stderr, "No seac refered character %s in font\n", PS_namestring(name));
        return;
    }
    if (UsedMark_Test(*glyph)) return;
    UsedMark_Set(*glyph);
    int32_t saved_count = s->StackCount;
    s->StackCount = 0;
    ProcessString(s, FontSubset_Bytes(*glyph), static_cast<int32_t>(glyph->length), ANALYSE_MARK);
    s->StackCount = saved_count;
}

void analyse_callsubr(FontSubset* s, int mode) {
    PSObject* called = FontSubset_CalledSubr(s, "ProcessCharing: Illegal call of unexistant subroutine: ");
    if (!called) return;
    PSObject& subr = *called;
    UsedMark_Set(subr);
    const bool trace = s->OpenType && s->Trace;
    if (trace) std::fprintf(stderr, "{%d:", static_cast<int>(called - s->Subrs));
    ++s->Depth;
    ProcessString(s, FontSubset_Bytes(subr), static_cast<int32_t>(subr.length), mode);
    --s->Depth;
    if (trace) std::fprintf(stderr, "}");
}

// The arguments go to the interpreter, which runs the procedures above 3;
// the flex end leaves x and y for the two pops that follow.
void hand_over(FontSubset* s, int32_t k, int32_t n) {
    float args[FONT_SUBSET_STACK];
    OtherSubr_PassArguments(s, n, args);
    if (k > 3) OtherSubr_Run(s, k);
    else if (k == 0) OtherSubr_DropResult();
    else if (k == 3) ++s->HintReplacements;
}

// The OpenType path hands the arguments to the interpreter in both modes
// and keeps the fixed handling of 0 to 3 even for a font whose OtherSubrs
// are fewer.
void callothersubr_opentype(FontSubset* s) {
    int32_t k, n;
    OtherSubrTake taken = OtherSubr_Take(s, "ProcessString", &k, &n);
    if (taken == OTHERSUBR_REFUSED) return;
    if (taken == OTHERSUBR_OUT_OF_RANGE && (k < 0 || k > 3 || n < 0 || !FontSubset_Need(s, n, "callothersubr"))) return;
    hand_over(s, k, n);
}

void analyse_othersubr(FontSubset* s, int mode) {
    if (s->OpenType) {
        callothersubr_opentype(s);
        return;
    }
    int32_t k, n;
    if (OtherSubr_Take(s, "ProcessString", &k, &n) != OTHERSUBR_OK) return;
    if (mode == ANALYSE_MARK) {
        s->StackCount -= n;
        for (int32_t i = 0; i < n; ++i) s->OtherSubrArgs[i] = s->Stack[s->StackCount + i];
        s->OtherSubrArgCount = n;
        s->OtherSubrArgNext = 0;
        if (k == 3) {
            if (s->SubrCount > 3) UsedMark_Set(s->Subrs[3]);
            ++s->HintReplacements;
        }
        return;
    }
    hand_over(s, k, n);
}

void pop(FontSubset* s, int mode) {
    if (mode == ANALYSE_MARK && !s->OpenType) {
        float v = s->OtherSubrArgNext < s->OtherSubrArgCount ? s->OtherSubrArgs[s->OtherSubrArgNext++] : 0.0f;
        FontSubset_Push(s, v);
    } else {
        FontSubset_Push(s, PS_pop_number("T1-pop"));
    }
}

void add_hints(FontSubset* s, int mode, int32_t kind, int32_t stems) {
    if (mode == ANALYSE_HINTS && FontSubset_Need(s, 2 * stems, "stem hint")) {
        float offset = kind == HINT_VERTICAL ? static_cast<float>(s->SideBearingX) : 0.0f;
        for (int32_t i = 0; i < stems; ++i) {
            int32_t base = s->StackCount - 2 * stems + 2 * i;
            Hint_Add(s, kind, s->Stack[base] + offset, s->Stack[base + 1]);
        }
    }
    s->StackCount = 0;
}

// seac in the OpenType path marks nothing: its parts are walked only to
// follow their outlines, the accent from its offset.
void walk_components_opentype(FontSubset* s, float asb, float adx, float ady, int32_t base, int32_t accent) {
    const int32_t parts[2] = {base, accent};
    for (int part = 0; part < 2; ++part) {
        const int32_t code = parts[part];
        if (part == 1) {
            s->Point[0] = asb + adx;
            s->Point[1] = ady;
        }
        int32_t name = FontSubset_StandardName(code);
        char text[80];
        if (name < 0) {
            std::snprintf(text, sizeof text, "No character %d in Standard encoding", code);
            PS_Message("ERROR MakeTTF: ", text);
            continue;
        }
        PSObject* glyph = PS_lookup(s->CharStrings, name);
        if (!glyph || !FontSubset_Bytes(*glyph)) {
            std::snprintf(text, sizeof text, "No seac refered character %s in font", PS_namestring(name));
            PS_Message("ERROR MakeTTF: ", text);
            continue;
        }
        // Parts built with seac again would walk for ever: they count as nesting.
        if (s->Depth >= FONT_SUBSET_MAX_NESTING) {
            FontSubset_Refuse(s, "seac parts nested too deep");
            return;
        }
        s->StackCount = 0;
        ++s->Depth;
        ProcessString(s, FontSubset_Bytes(*glyph), static_cast<int32_t>(glyph->length), ANALYSE_MARK);
        --s->Depth;
    }
}

// hsbw and sbw of the OpenType path: only hint collection takes the side
// bearing, and it starts the outline there.
void side_bearing_opentype(FontSubset* s, int mode, int32_t operands) {
    if (!FontSubset_Need(s, operands, operands == 2 ? "hsbw" : "sbw")) return;
    const float* v = s->Stack + s->StackCount - operands;
    if (mode == ANALYSE_HINTS) {
        s->SideBearingX = static_cast<int32_t>(v[0]);
        s->AdvanceWidth = operands == 2 ? v[1] : v[2];
        s->Point[0] = static_cast<float>(s->SideBearingX);
        s->Point[1] = operands == 2 ? 0.0f : v[1];
    }
    s->StackCount -= operands;
}

void trace_analyse_command(int command) {
    if (command >= CS_ESCAPED) std::fprintf(stderr, "[%d][%d]", CS_ESCAPE, command - CS_ESCAPED);
    else std::fprintf(stderr, "[%d]", command);
}

// The OpenType path's own handling of a command, or false for a command
// handled as in the PDF path.
bool run_opentype_command(FontSubset* s, int command, int mode) {
    switch (command) {
    case CS_HSBW: side_bearing_opentype(s, mode, 2); return true;
    case CS_SBW: side_bearing_opentype(s, mode, 4); return true;
    case CS_VMOVETO: case CS_RLINETO: case CS_HLINETO: case CS_VLINETO: case CS_RRCURVETO: case CS_RMOVETO:
    case CS_HMOVETO: case CS_VHCURVETO: case CS_HVCURVETO:
        Glyph_FollowCommand(s, command);
        s->StackCount = 0;
        return true;
    case CS_SEAC:
        if (FontSubset_Need(s, 5, "seac")) {
            const float* v = s->Stack + s->StackCount - 5;
            float asb = v[0], adx = v[1], ady = v[2];
            int32_t base = static_cast<int32_t>(v[3]), accent = static_cast<int32_t>(v[4]);
            s->StackCount -= 5;
            walk_components_opentype(s, asb, adx, ady, base, accent);
        }
        return true;
    default: return false;
    }
}

// One command; false ends this charstring.
bool analyse_command(FontSubset* s, int command, int mode) {
    if (s->OpenType) {
        if (s->Trace) trace_analyse_command(command);
        if (run_opentype_command(s, command, mode)) return true;
    }
    switch (command) {
    case CS_HSTEM: add_hints(s, mode, HINT_HORIZONTAL, 1); break;
    case CS_VSTEM: add_hints(s, mode, HINT_VERTICAL, 1); break;
    case CS_HSTEM3: add_hints(s, mode, HINT_HORIZONTAL, 3); break;
    case CS_VSTEM3: add_hints(s, mode, HINT_VERTICAL, 3); break;
    case CS_VMOVETO: case CS_RLINETO: case CS_HLINETO: case CS_VLINETO: case CS_RRCURVETO:
    case CS_CLOSEPATH: case CS_ENDCHAR: case CS_UNUSED15: case CS_RMOVETO: case CS_HMOVETO:
    case CS_VHCURVETO: case CS_HVCURVETO: case CS_SBW:
        s->StackCount = 0;
        break;
    case CS_CALLSUBR: analyse_callsubr(s, mode); break;
    case CS_RETURN: return false;
    case CS_HSBW:
        if (FontSubset_Need(s, 2, "hsbw")) {
            s->SideBearingX = static_cast<int32_t>(top(s, 1));
            s->AdvanceWidth = top(s, 0);
            s->StackCount -= 2;
        }
        break;
    case CS_DOTSECTION: break;
    case CS_SEAC:
        if (FontSubset_Need(s, 5, "seac")) {
            int32_t accent = static_cast<int32_t>(top(s, 0)), base = static_cast<int32_t>(top(s, 1));
            s->StackCount -= 5;
            if (mode == ANALYSE_MARK) {
                mark_component(s, accent);
                mark_component(s, base);
            }
        }
        break;
    case CS_DIV:
        if (FontSubset_Need(s, 2, "div")) {
            float b = FontSubset_Pop(s), a = FontSubset_Pop(s);
            FontSubset_Push(s, a / b);
        }
        break;
    case CS_CALLOTHERSUBR: analyse_othersubr(s, mode); break;
    case CS_POP: pop(s, mode); break;
    case CS_SETCURRENTPOINT:
        if (FontSubset_Need(s, 2, "setcurrentpoint")) s->StackCount -= 2;
        break;
    default:
        if (command >= CS_ESCAPED) FontSubset_ReportNumber("WARNING: ProcessString: UNKNOWN_12_", command - CS_ESCAPED);
        else FontSubset_ReportNumber("WARNING: ProcessString: UNKNOWN_", command);
        break;
    }
    return true;
}

}  // namespace

void ProcessString(FontSubset* s, const uint8_t* bytes, int32_t length, int mode) {
    std::vector<uint8_t> plain;
    if (!CharString_Decrypt(bytes, length, s->LenIV, &plain)) return;
    size_t position = 0;
    CharStringToken token;
    while (!s->Refused && CharString_NextToken(plain, &position, &token)) {
        if (token.is_number) FontSubset_Push(s, token.number);
        else if (!analyse_command(s, token.command, mode)) break;
    }
}

void ProcessGlyph(FontSubset* s, int32_t name, int mode) {
    PSObject* glyph = PS_lookup(s->CharStrings, name);
    if (!glyph || !FontSubset_Bytes(*glyph)) return;
    s->StackCount = 0;
    s->Depth = 0;
    s->Refused = false;
    // Othersubr arguments travel over the interpreter's operand stack;
    // what a broken glyph leaves there is taken off again, and the pops it
    // found no number for are not counted against the operator that runs
    // the writer.
    const int interpreter_depth = PS_ocount;
    const int pop_misses = PS_popmiss;
    ProcessString(s, FontSubset_Bytes(*glyph), static_cast<int32_t>(glyph->length), mode);
    if (PS_ocount > interpreter_depth) PS_ocount = interpreter_depth;
    PS_popmiss = pop_misses;
}
