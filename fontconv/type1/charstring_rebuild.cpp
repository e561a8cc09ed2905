#include "fontconv/type1/charstring_rebuild.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fontconv/type1/charstring_analysis.h"
#include "fontconv/type1/charstring_common_ops.h"
#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/charstring_writer.h"
#include "fontconv/type1/othersubr_bridge.h"
#include "ps/composite.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"

namespace {

// Adds the bytes as an entry of NewSubrs unless an equal one is there:
// its index, or -1 when NewSubrs is full.
int32_t add_subr(FontSubset* s, const uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < s->NewSubrCount; ++i) {
        const PSObject& e = s->NewSubrs[i];
        if (static_cast<int32_t>(e.length) == length && std::memcmp(e.value.string, bytes, length) == 0) return i;
    }
    if (s->NewSubrCount >= s->NewSubrRoom) return -1;
    PSObject string = PS_newstring(static_cast<uint32_t>(length));
    if (!string.value.string) return -1;
    std::memcpy(string.value.string, bytes, static_cast<size_t>(length));
    string.type = USED_STRING;
    s->NewSubrs[s->NewSubrCount] = string;
    return s->NewSubrCount++;
}

// The sealed bytes of a subroutine with the given plain body: leading
// bytes, body, cipher. False when it is too long.
bool seal_subr(const FontSubset* s, const uint8_t* body, int32_t length, std::vector<uint8_t>* out) {
    int32_t lead = FontSubset_LeadBytes(s);
    if (lead + length > NEW_SUBR_MAX_BYTES) return false;
    size_t text_length = std::strlen(FONT_SUBSET_LEAD);
    out->clear();
    for (int32_t i = 0; i < lead; ++i) out->push_back(static_cast<uint8_t>(FONT_SUBSET_LEAD[i % text_length]));
    out->insert(out->end(), body, body + length);
    if (s->LenIV >= 0) CS_Encrypt(out->data(), static_cast<int32_t>(out->size()));
    return true;
}

// The fixed subroutines in the charstring encoding (small numbers n are
// the byte n + 139, escaped commands 12 and their second byte).
void make_fixed_subrs(FontSubset* s) {
    static const std::vector<uint8_t> fixed[NEW_SUBRS_FIXED] = {
        {142, 139, 12, 16, 12, 17, 12, 17, 12, 33, 11},  // 3 0 callothersubr pop pop setcurrentpoint return
        {139, 140, 12, 16, 11},                          // 0 1 callothersubr return
        {139, 141, 12, 16, 11},                          // 0 2 callothersubr return
        {11},                                            // return
        {140, 142, 12, 16, 12, 17, 10, 11},              // 1 3 callothersubr pop callsubr return
    };
    std::vector<uint8_t> sealed;
    for (const std::vector<uint8_t>& body : fixed)
        if (seal_subr(s, body.data(), static_cast<int32_t>(body.size()), &sealed))
            add_subr(s, sealed.data(), static_cast<int32_t>(sealed.size()));
}

// A command that belongs to the outline: it closes a pending group of
// replacement hints into a subroutine of its own.
void drawing(FontSubset* s) {
    if (s->PathStarted) return;
    if (s->HintGroupStart) {
        int32_t before = s->OutPosition;
        CS_PutOp(s, 0, CS_RETURN);
        if (!MakeSubr(s, s->HintGroupStart, s->OutPosition) && s->OutPosition > before) s->OutPosition = before;
        s->HintGroupStart = 0;
    }
    s->PathStarted = true;
}

// A stem hint after the outline began opens a group of replacement hints.
void hint(FontSubset* s) {
    if (!s->PathStarted) return;
    s->HintGroupStart = s->OutPosition;
    s->PathStarted = false;
}

// A call of a fixed subroutine: index callsubr, with the index's operands.
void call_fixed(FontSubset* s, int32_t operands_below, float index) {
    drawing(s);
    NewSubrs_Ensure(s);
    FontSubset_Push(s, index);
    CS_PutOp(s, operands_below + 1, CS_CALLSUBR);
}

int rebuild_callsubr(FontSubset* s) {
    const PSObject* called = FontSubset_CalledSubr(s, "RecomputeCharString: Illegal call of unexistant subroutine: ");
    if (!called) return REBUILD_END;
    const PSObject& subr = *called;
    ++s->Depth;
    int r = RecomputeCharString(s, FontSubset_Bytes(subr), static_cast<int32_t>(subr.length));
    --s->Depth;
    return r;
}

void rebuild_othersubr(FontSubset* s) {
    int32_t k, n;
    if (OtherSubr_Take(s, "RecomputeCharString", &k, &n) != OTHERSUBR_OK) return;
    float args[FONT_SUBSET_STACK];
    OtherSubr_PassArguments(s, n, args);
    switch (k) {
    case 0:
        // The flex height and end point go to fixed subroutine 0 as they came.
        for (int32_t i = 0; i < n; ++i) FontSubset_Push(s, args[i]);
        call_fixed(s, n, 0);
        OtherSubr_DropResult();
        break;
    case 1: call_fixed(s, 0, 1); break;
    case 2: call_fixed(s, 0, 2); break;
    case 3: break;  // the pop and callsubr that follow bring the new hints in
    default: OtherSubr_Run(s, k); break;
    }
}

// One command; a result other than 1 ends this charstring with it.
int rebuild_command(FontSubset* s, int command) {
    switch (command) {
    case CS_HSTEM: case CS_VSTEM: hint(s); CS_PutOp(s, 2, command); break;
    case CS_VSTEM3: case CS_HSTEM3: hint(s); CS_PutOp(s, 6, command); break;
    case CS_VMOVETO: case CS_VLINETO: case CS_HLINETO: case CS_HMOVETO: drawing(s); CS_PutOp(s, 1, command); break;
    case CS_RLINETO: case CS_RMOVETO: drawing(s); CS_PutOp(s, 2, command); break;
    case CS_RRCURVETO: drawing(s); CS_PutOp(s, 6, command); break;
    case CS_VHCURVETO: case CS_HVCURVETO: drawing(s); CS_PutOp(s, 4, command); break;
    case CS_CLOSEPATH: drawing(s); CS_PutOp(s, 0, command); break;
    case CS_ENDCHAR: case CS_UNUSED15: case CS_DOTSECTION: CS_PutOp(s, 0, command); break;
    case CS_HSBW: CS_PutOp(s, 2, command); break;
    case CS_SBW: CS_PutOp(s, 4, command); break;
    case CS_CALLSUBR: {
        int r = rebuild_callsubr(s);
        if (r == REBUILD_SEAC) return r;
        break;
    }
    case CS_RETURN: return REBUILD_END;
    case CS_SEAC: {
        if (!FontSubset_Need(s, 5, "seac")) return REBUILD_END;
        float accent = s->Stack[s->StackCount - 1], base = s->Stack[s->StackCount - 2];
        CS_PutOp(s, 5, command);
        FontSubset_Push(s, static_cast<float>(static_cast<int32_t>(base)));
        FontSubset_Push(s, static_cast<float>(static_cast<int32_t>(accent)));
        return REBUILD_SEAC;
    }
    default: Charstring_CommonOp(s, command, rebuild_othersubr); break;
    }
    return 1;
}

// The base and accent of a seac join the subset and are rebuilt in turn.
void rebuild_component(FontSubset* s, int32_t code) {
    const int index = Charstring_TakeSeacComponent(s, code, "Warning");
    if (index < 0) return;
    s->StackCount = 0;
    RecomputeGlyph(s, index);
}

}  // namespace

bool NewSubrs_Ensure(FontSubset* s) {
    if (s->NewSubrs) return true;
    // Room for the fixed entries besides one entry per subroutine of the
    // font: no font has more distinct hint groups than subroutines.
    int32_t room = s->SubrCount + NEW_SUBRS_FIXED;
    PSObject array = PS_newarray(static_cast<uint32_t>(room));
    if (!array.value.array) {
        PS_Message("VMERROR", " Can't allocate new Subrs");
        return false;
    }
    s->NewSubrs = array.value.array;
    s->NewSubrRoom = room;
    s->NewSubrCount = 0;
    make_fixed_subrs(s);
    return true;
}

bool MakeSubr(FontSubset* s, int32_t start, int32_t end) {
    std::vector<uint8_t> sealed;
    if (!seal_subr(s, s->OutBuffer + start, end - start, &sealed)) {
        PS_Message("ERROR: hint group too long for a subroutine, kept in the glyph", nullptr);
        return false;
    }
    if (!NewSubrs_Ensure(s)) return false;
    int32_t index = add_subr(s, sealed.data(), static_cast<int32_t>(sealed.size()));
    if (index < 0) {
        PS_Message("ERROR: no room for another subroutine, hints kept in the glyph", nullptr);
        return false;
    }
    s->OutPosition = start;
    s->HintGroupStart = 0;
    FontSubset_Push(s, static_cast<float>(index));
    FontSubset_Push(s, 4);
    CS_PutOp(s, 2, CS_CALLSUBR);
    return true;
}

int RecomputeCharString(FontSubset* s, const uint8_t* bytes, int32_t length) {
    std::vector<uint8_t> plain;
    if (!CharString_Decrypt(bytes, length, s->LenIV, &plain)) return REBUILD_END;
    size_t position = 0;
    CharStringToken token;
    while (!s->Refused && CharString_NextToken(plain, &position, &token)) {
        if (token.is_number) {
            FontSubset_Push(s, token.number);
            continue;
        }
        int r = rebuild_command(s, token.command);
        if (r != 1) return r;
    }
    return REBUILD_END;
}

bool NewCharStrings_Store(FontSubset* s, PSKey name) {
    if (!s->NewCharStrings) s->NewCharStrings = PS_newdict(s->CharStrings->length);
    PSObject string = s->NewCharStrings ? CS_SealedString(s, s->OutBuffer, s->OutPosition) : PS_make_null();
    if (!string.value.string) {
        PS_Message("VMERROR", " Can't allocate new CharString");
        return false;
    }
    return PS_def(s->NewCharStrings, name, string) != 0;
}

void RecomputeGlyph(FontSubset* s, int32_t index) {
    PSDictEntry& entry = s->CharStrings->entries[index];
    PSKey name = entry.key;
    const int interpreter_depth = PS_ocount;
    CS_StartOutput(s);
    s->PathStarted = false;
    s->HintGroupStart = 0;
    s->Depth = 0;
    s->Refused = false;
    int r = RecomputeCharString(s, FontSubset_Bytes(entry.value), static_cast<int32_t>(entry.value.length));
    // A refused glyph still ends like a glyph, so the font stays readable.
    if (s->Refused) CS_PutOp(s, 0, CS_ENDCHAR);
    if (PS_ocount > interpreter_depth) PS_ocount = interpreter_depth;
    NewCharStrings_Store(s, name);
    if (r != REBUILD_SEAC || s->StackCount < 2) return;
    int32_t accent = static_cast<int32_t>(FontSubset_Pop(s));
    int32_t base = static_cast<int32_t>(FontSubset_Pop(s));
    rebuild_component(s, accent);
    rebuild_component(s, base);
}
