// The working state of one Type 1 font while the writers subset it,
// rebuild its charstrings, convert them to Type 2 and write the font
// program out.
//
// A FontSubset refers to the font's own dictionaries and arrays, which
// belong to the interpreter's virtual memory and are never freed here.
// Glyphs, Encoding slots and subroutines that belong to the subset carry
// the used mark: bit 0x80 of their type byte, set and cleared in place in
// the font's own objects. The bit otherwise flags global VM; it means
// "used" only after FontSubset_MarkUsed has set or cleared it on every
// entry of the font.
//
// One record serves one font at a time; the caller fills it for every font
// (FontSubset_Fill) before marking and writing.
#pragma once

#include <cstdint>

#include "ps/dict.h"

constexpr uint8_t USED_MARK = 0x80;
constexpr uint8_t USED_STRING = PS_STRING | USED_MARK;

inline bool UsedMark_Test(const PSObject& o) { return (o.type & USED_MARK) != 0; }
inline void UsedMark_Set(PSObject& o) { o.type |= USED_MARK; }
inline void UsedMark_Clear(PSObject& o) { o.type &= static_cast<uint8_t>(~USED_MARK); }

constexpr int FONT_SUBSET_MAX_HINTS = 96;
constexpr int FONT_SUBSET_MASK_BYTES = FONT_SUBSET_MAX_HINTS / 8;
// The format allows 24 operands; fonts in the wild push a few more around
// othersubr calls. Beyond this the glyph is refused.
constexpr int FONT_SUBSET_STACK = 64;
constexpr int FONT_SUBSET_FLEX_POINTS = 16;
// Room for rebuilt charstrings: the PDF path and the OpenType path.
constexpr int FONT_SUBSET_PDF_BUFFER = 10240;
constexpr int FONT_SUBSET_OPENTYPE_BUFFER = 40960;

// One stem hint; vertical positions already include SideBearingX.
enum HintKind : int32_t { HINT_HORIZONTAL = 0, HINT_VERTICAL = 1 };
struct HintEntry {
    int32_t kind;
    float position;
    float width;
};

struct FontSubset {
    PSDict* Font;
    PSDict* CharStrings;       // glyph name id -> encrypted charstring
    PSDict* Private;
    PSObject Encoding;         // array, or null
    PSObject* Subrs;           // elements of Private /Subrs, or none
    int32_t SubrCount;
    PSObject* OtherSubrs;      // procedures of Private /OtherSubrs, or none
    int32_t OtherSubrCount;
    int32_t LenIV;             // leading bytes; negative: charstrings not enciphered
    const char* CharStringProcs[3];  // after a charstring's bytes, ending a glyph, ending a subroutine
    float FontBBox[4];
    int32_t NotdefName;

    PSDict* NewCharStrings;    // rebuilt glyphs, made on the first one
    PSObject* NewSubrs;        // subroutines made by the rebuild, or none
    int32_t NewSubrCount;
    int32_t NewSubrRoom;
    uint32_t SubsetTag;        // 0: no subset prefix

    HintEntry Hints[FONT_SUBSET_MAX_HINTS];
    int32_t HintCount;
    uint8_t HintMask[FONT_SUBSET_MASK_BYTES];
    int32_t HintMarks;
    int32_t HintReplacements;

    float Stack[FONT_SUBSET_STACK];
    int32_t StackCount;
    int32_t SideBearingX;
    float AdvanceWidth;
    float PendingMove[2];      // Type 2 output: a move not written yet

    bool Flex;
    float FlexPoints[FONT_SUBSET_FLEX_POINTS][2];
    int32_t FlexCount;
    int32_t FlexCapacity;      // 8 in the PDF path, 16 in the OpenType path
    float FlexSum[2];

    uint8_t OutBuffer[FONT_SUBSET_OPENTYPE_BUFFER];
    int32_t OutPosition;
    int32_t OutEnd;            // capacity in use: one of the two buffer sizes
    bool OutCut;               // the charstring being written lost bytes (told once)

    bool PathStarted;
    int32_t HintGroupStart;    // 0: no hint group open
    bool Type2Numbers;

    // Othersubr arguments kept for "pop" while marking (analysis mode 0).
    float OtherSubrArgs[FONT_SUBSET_STACK];
    int32_t OtherSubrArgCount;
    int32_t OtherSubrArgNext;

    int32_t Depth;             // charstrings nested below the glyph
    bool Refused;              // the glyph passed a limit: its walk ends

    // The OpenType path (the record reset with FONT_SUBSET_OPENTYPE_BUFFER)
    // follows each outline for the bounding box of the OpenType font being
    // built, and traces while the conversion asks for it.
    bool OpenType;
    int32_t Trace;             // the conversion's trace level; 0: quiet
    float Point[2];            // current point of the analysis
    int32_t FontBox[4];        // xMin, yMin, xMax, yMax; valid once FontBoxSet
    bool FontBoxSet;
};

// Empties the record for a new font; out_end is FONT_SUBSET_PDF_BUFFER or
// FONT_SUBSET_OPENTYPE_BUFFER.
void FontSubset_Reset(FontSubset* s, int32_t out_end);

// Fills the record from a Type 1 font dictionary: 1, or 0 after
// "Dump_Font ERROR: ..." when it lacks CharStrings or Private.
int FontSubset_Fill(FontSubset* s, PSDict* font);

// Clears every used mark of the font (Subrs, Encoding, CharStrings), so
// that the borrowed bit means global VM again once the writing is done.
void FontSubset_ClearMarks(FontSubset* s);

// The entry of a font or Private dictionary stored under key, or none.
PSObject* FontSubset_Lookup(PSDict* dict, const char* key);

// Whether a looked-up value is there and an array (packed or not).
inline bool FontSubset_IsArray(const PSObject* o) {
    return o && (PS_typeof(*o) == PS_ARRAY || PS_typeof(*o) == PS_PACKEDARRAY);
}

// The charstring bytes of a string object, or none for other objects.
inline const uint8_t* FontSubset_Bytes(const PSObject& o) {
    return PS_typeof(o) == PS_STRING ? reinterpret_cast<const uint8_t*>(o.value.string) : nullptr;
}

// The glyph name id StandardEncoding gives code, or -1 when it names no
// glyph (".notdef", or a code outside 0..255).
int32_t FontSubset_StandardName(int32_t code);

// Operand stack of the walks. Push refuses the glyph beyond the capacity;
// Need refuses it when fewer than n values are there.
void FontSubset_Push(FontSubset* s, float value);
bool FontSubset_Need(FontSubset* s, int32_t n, const char* who);
float FontSubset_Pop(FontSubset* s);
// Posts text followed by the number.
void FontSubset_ReportNumber(const char* text, long value);

// Marks the glyph as refused after a message naming the reason.
void FontSubset_Refuse(FontSubset* s, const char* reason);

// The subroutine a callsubr calls, its number popped; none when there is
// no such subroutine (reported after `no_such_subr`) or the calls nest too
// deep.
PSObject* FontSubset_CalledSubr(FontSubset* s, const char* no_such_subr);

// The bytes of rebuilt charstrings begin with lenIV bytes of this text.
constexpr const char* FONT_SUBSET_LEAD = "Pellix TeX";
// The leading bytes a rebuilt charstring carries (0 for unenciphered fonts).
int32_t FontSubset_LeadBytes(const FontSubset* s);
