/*
 * Loads one font's dictionaries into the working record and gives the charstring walks their
 * operand stack, subroutine lookup and refusal flag. A reset has to come before the fill, which
 * sets only what it finds in the font and leaves the defaults for the rest. The record then points
 * into the font's own arrays, so clearing marks changes the font itself. A failed check sets the
 * refusal flag and returns, which leaves it to the caller to end the walk.
 */
#include "fontconv/type1/font_subset.h"

#include <cstdio>
#include <cstring>

#include "fontconv/type1/charstring_analysis.h"
#include "graphics/font_standard_encoding.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

float bbox_number(const PSObject& o) {
    if (PS_typeof(o) == PS_INTEGER) return static_cast<float>(o.value.integer);
    if (PS_typeof(o) == PS_REAL) return o.value.real;
    return 0.0f;
}

}  // namespace

PSObject* FontSubset_Lookup(PSDict* dict, const char* key) {
    // A null dictionary or a negative id gives none, so callers can pass the result of an earlier
    // lookup straight on.
    int32_t id = PS_intern(key, -1);
    return dict && id >= 0 ? PS_lookup(dict, id) : nullptr;
}

void FontSubset_Reset(FontSubset* s, int32_t out_end) {
    // Zeroing leaves the pointers null and the counts 0; the fields set below are those whose
    // start value is something else or depends on out_end. The LenIV of 4 is the Type 1 default
    // and stays when Private has no integer lenIV.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->Encoding = PS_make_null();
    s->LenIV = 4;
    s->OutEnd = out_end;
    s->OpenType = out_end == FONT_SUBSET_OPENTYPE_BUFFER;
    s->FlexCapacity = s->OpenType ? FONT_SUBSET_FLEX_POINTS : 8;
    s->NotdefName = PS_intern(".notdef", 0);
    s->CharStringProcs[0] = "-|";
    s->CharStringProcs[1] = "|-";
    s->CharStringProcs[2] = "|";
}

int FontSubset_Fill(FontSubset* s, PSDict* font) {
    s->Font = font;
    PSObject* charstrings = FontSubset_Lookup(font, "CharStrings");
    PSObject* priv = FontSubset_Lookup(font, "Private");
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) {
        PS_Message("Dump_Font ERROR: ", "There is no CharStrings Dictionary");
        return 0;
    }
    if (!priv || PS_typeof(*priv) != PS_DICT) {
        PS_Message("Dump_Font ERROR: ", "There is no Private Dictionary");
        return 0;
    }
    s->CharStrings = charstrings->value.dict;
    s->Private = priv->value.dict;
    PSObject* o = FontSubset_Lookup(font, "Encoding");
    s->Encoding = FontSubset_IsArray(o) ? *o : PS_make_null();
    o = FontSubset_Lookup(s->Private, "Subrs");
    // Pointer and count are set together. Without an array both keep the zero from the reset, so
    // loops over the subroutines do nothing and every subroutine number is out of range.
    if (FontSubset_IsArray(o)) {
        s->Subrs = o->value.array;
        s->SubrCount = static_cast<int32_t>(o->length);
    }
    o = FontSubset_Lookup(s->Private, "OtherSubrs");
    if (FontSubset_IsArray(o)) {
        s->OtherSubrs = o->value.array;
        s->OtherSubrCount = static_cast<int32_t>(o->length);
    }
    o = FontSubset_Lookup(s->Private, "lenIV");
    if (o && PS_typeof(*o) == PS_INTEGER) s->LenIV = o->value.integer;
    // The presence of RD alone selects all three names; otherwise the "-|", "|-" and "|" of the
    // reset stay.
    if (FontSubset_Lookup(s->Private, "RD")) {
        s->CharStringProcs[0] = "RD";
        s->CharStringProcs[1] = "ND";
        s->CharStringProcs[2] = "NP";
    }
    o = FontSubset_Lookup(font, "FontBBox");
    // A box with fewer than four entries leaves all four values at 0, and an entry that is not a
    // number becomes 0.
    if (FontSubset_IsArray(o) && o->length >= 4)
        for (int i = 0; i < 4; ++i) s->FontBBox[i] = bbox_number(o->value.array[i]);
    return 1;
}

void FontSubset_ClearMarks(FontSubset* s) {
    for (int32_t i = 0; i < s->SubrCount; ++i) UsedMark_Clear(s->Subrs[i]);
    if (PS_typeof(s->Encoding) == PS_ARRAY)
        for (uint32_t i = 0; i < s->Encoding.length; ++i) UsedMark_Clear(s->Encoding.value.array[i]);
    // CharStrings is still null when the fill stopped early, hence the test; the Subrs loop needs
    // none because its count is then 0.
    if (s->CharStrings)
        for (int32_t i = 0; i < s->CharStrings->length; ++i) UsedMark_Clear(s->CharStrings->entries[i].value);
}

int32_t FontSubset_StandardName(int32_t code) {
    const char* name = Font_StandardGlyphName(code);
    if (!name || std::strcmp(name, ".notdef") == 0) return -1;
    return PS_intern(name, 0);
}

void FontSubset_ReportNumber(const char* text, long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    PS_Message(text, digits);
}

void FontSubset_Refuse(FontSubset* s, const char* reason) {
    // Only the first reason is posted; later refusals find the flag set and stay quiet.
    if (!s->Refused) PS_Message("ERROR: charstring refused: ", reason);
    s->Refused = true;
}

void FontSubset_Push(FontSubset* s, float value) {
    if (s->StackCount >= FONT_SUBSET_STACK) {
        FontSubset_Refuse(s, "too many operands");
        return;
    }
    s->Stack[s->StackCount++] = value;
}

// Checks without taking anything off. With one value on the stack and n of 2, the reason reads
// "callsubr needs 2 operands, has 1" for that caller.
bool FontSubset_Need(FontSubset* s, int32_t n, const char* who) {
    if (s->StackCount >= n) return true;
    char text[80];
    std::snprintf(text, sizeof text, "%s needs %d operands, has %d", who, n, s->StackCount);
    FontSubset_Refuse(s, text);
    return false;
}

// An empty stack yields 0 and the count stays at 0. This does not refuse the glyph, so a caller
// that must tell a missing operand from a real 0 has to check the count first.
float FontSubset_Pop(FontSubset* s) { return s->StackCount > 0 ? s->Stack[--s->StackCount] : 0.0f; }

PSObject* FontSubset_CalledSubr(FontSubset* s, const char* no_such_subr) {
    if (!FontSubset_Need(s, 1, "callsubr")) return nullptr;
    // The conversion cuts the fraction off, so 3.7 calls subroutine 3. The number is gone from the
    // stack even when no subroutine is returned.
    const int32_t index = static_cast<int32_t>(FontSubset_Pop(s));
    if (index < 0 || index >= s->SubrCount) {
        FontSubset_ReportNumber(no_such_subr, index);
        return nullptr;
    }
    // Unlike a bad number, which is only reported, too deep nesting refuses the glyph. Depth is
    // just compared here; counting it up and down around the call is the caller's part.
    if (s->Depth >= FONT_SUBSET_MAX_NESTING) {
        FontSubset_Refuse(s, "subroutines nested too deep");
        return nullptr;
    }
    return &s->Subrs[index];
}

int32_t FontSubset_LeadBytes(const FontSubset* s) { return s->LenIV < 0 ? 0 : s->LenIV; }
