// The DICT parser of a CFF table: operands first, then the operator that
// consumes them (Adobe Technical Note #5176, section 4).
#include <cstdio>
#include <cstdlib>

#include "fontconv/truetype/cff_reader.h"
#include "ps/message.h"

namespace {

// A number in both forms, so that the operator, which comes after it, can take the one its field
// needs.
struct Operand {
    int32_t integer;
    float real;
};

// The operands read since the last operator that cleared them. count stays between 0 and
// CFF_DICT_OPERANDS.
struct OperandList {
    Operand items[CFF_DICT_OPERANDS];
    int count = 0;
    void push(int32_t i, float r) {
        // Operands past the format's limit are dropped, not stored.
        if (count < CFF_DICT_OPERANDS) items[count++] = {i, r};
    }
    // Asking for more than there is empties the list: dropping 2 of 1 gives 0, not -1.
    void dropLast(int n) { count = n > count ? 0 : count - n; }
};

// A DICT leaves out values that equal their defaults, so these are set before parsing. The fields
// of the Private DICT are not touched, which lets one record take both DICTs in turn.
void SetTopDefaults(CffFontRecord* f) {
    f->version = f->Notice = f->Copyright = f->FullName = f->FamilyName = f->Weight = 0;
    f->SyntheticBase = f->PostScript = f->BaseFontName = 0;
    f->isFixedPitch = f->PaintType = f->UniqueID = 0;
    f->CharstringType = 2;
    f->ItalicAngle = 0, f->UnderlinePosition = -100, f->UnderlineThickness = 50, f->StrokeWidth = 0;
    const float matrix[6] = {0.001f, 0, 0, 0.001f, 0, 0};
    for (int i = 0; i < 6; ++i) f->FontMatrix[i] = matrix[i];
    for (int i = 0; i < 4; ++i) f->FontBBox[i] = 0, f->XUID[i] = 0;
    f->charsetOffset = f->EncodingOffset = f->CharStringsOffset = f->PrivateOffset = f->PrivateSize = 0;
}

void SetPrivateDefaults(CffFontRecord* f) {
    // An end marker in the first place makes the array an empty one.
    for (int32_t* array : {f->BlueValues, f->OtherBlues, f->FamilyBlues, f->FamilyOtherBlues, f->StemSnapH,
                           f->StemSnapV})
        array[0] = CFF_ARRAY_END;
    f->BlueScale = 0.039625f, f->BlueShift = 7, f->BlueFuzz = 1, f->StdHW = 0, f->StdVW = 0;
    f->ForceBold = 0, f->ForceBoldThreshold = 0, f->lenIV = -1, f->LanguageGroup = 0;
    f->ExpansionFactor = 0.06f, f->initialRandomSeed = 0, f->SubrsOffset = 0;
    f->defaultWidthX = 0, f->nominalWidthX = 0;
}

// A real operand: nibbles after byte 30 up to the nibble 0xf. Returns the
// bytes used.
uint32_t ReadReal(const uint8_t* p, uint32_t available, float* value) {
    char text[64];
    int n = 0;
    uint32_t used = 0;
    bool done = false;
    // Ends at the nibble 0xf or when the bytes run out. The bytes 0x1A 0x5F give the nibbles 1, a,
    // 5 and f, so the text "1.5" and 2 bytes used.
    while (!done && used < available) {
        uint8_t byte = p[used++];
        for (int nibble : {byte >> 4, byte & 0x0F}) {
            // An 0xf in the high half ends the number, so the low half of that byte is only
            // filling.
            if (done) break;
            const char* add = "";
            char digit[2] = {0, 0};
            if (nibble <= 9) digit[0] = char('0' + nibble), add = digit;
            else if (nibble == 0xa) add = ".";
            else if (nibble == 0xb) add = "E";
            else if (nibble == 0xc) add = "E-";
            else if (nibble == 0xe) add = "-";
            else if (nibble == 0xf) done = true;
            // Keeps one place for the closing zero. Characters beyond 63 are dropped, but their
            // bytes still count as used, so the caller stays in step.
            for (const char* c = add; *c && n < int(sizeof text) - 1; ++c) text[n++] = *c;
        }
    }
    text[n] = 0;
    *value = 0;
    // A text that is no number leaves the 0 set before.
    std::sscanf(text, "%g", value);
    return used;
}

// The operands are differences, each from the value before: 10 5 20 is stored as 10 15 35. The end
// marker comes after up to CFF_ARRAY_VALUES values, so the array needs one place more than that.
void ReadDelta(const OperandList& ops, int32_t* array) {
    int32_t value = 0;
    int n = 0;
    for (int i = 0; i < ops.count && n < CFF_ARRAY_VALUES; ++i) {
        value += ops.items[i].integer;
        array[n++] = value;
    }
    array[n] = CFF_ARRAY_END;
}

// Applies operator op (12 x as 1200 + x) and removes what it used.
void Apply(int op, OperandList& ops, CffFontRecord* f) {
    // An operator without operands reads as if it had been given 0.
    const Operand last = ops.count ? ops.items[ops.count - 1] : Operand{0, 0};
    // The switch points at most one of these at a field, and the code after it stores the value in
    // the matching form. Operators that take a fixed group of operands store them in their own
    // case and return.
    int32_t* sid = nullptr;
    int32_t* integer = nullptr;
    float* real = nullptr;
    int32_t* delta = nullptr;
    switch (op) {
    case 0: sid = &f->version; break;
    case 1: sid = &f->Notice; break;
    case 1200: sid = &f->Copyright; break;
    case 2: sid = &f->FullName; break;
    case 3: sid = &f->FamilyName; break;
    case 4: sid = &f->Weight; break;
    case 1220: sid = &f->SyntheticBase; break;
    case 1221: sid = &f->PostScript; break;
    case 1222: sid = &f->BaseFontName; break;
    case 1201: integer = &f->isFixedPitch; break;
    case 1205: integer = &f->PaintType; break;
    case 1206: integer = &f->CharstringType; break;
    case 13: integer = &f->UniqueID; break;
    case 15: integer = &f->charsetOffset; break;
    case 16: integer = &f->EncodingOffset; break;
    case 17: integer = &f->CharStringsOffset; break;
    case 1214: integer = &f->ForceBold; break;
    case 1216: integer = &f->lenIV; break;
    case 1217: integer = &f->LanguageGroup; break;
    case 1219: integer = &f->initialRandomSeed; break;
    case 19: integer = &f->SubrsOffset; break;
    case 1202: real = &f->ItalicAngle; break;
    case 1203: real = &f->UnderlinePosition; break;
    case 1204: real = &f->UnderlineThickness; break;
    case 1208: real = &f->StrokeWidth; break;
    case 10: real = &f->StdHW; break;
    case 11: real = &f->StdVW; break;
    case 1209: real = &f->BlueScale; break;
    case 1210: real = &f->BlueShift; break;
    case 1211: real = &f->BlueFuzz; break;
    case 1215: real = &f->ForceBoldThreshold; break;
    case 1218: real = &f->ExpansionFactor; break;
    case 20: real = &f->defaultWidthX; break;
    case 21: real = &f->nominalWidthX; break;
    case 6: delta = f->BlueValues; break;
    case 7: delta = f->OtherBlues; break;
    case 8: delta = f->FamilyBlues; break;
    case 9: delta = f->FamilyOtherBlues; break;
    case 1212: delta = f->StemSnapH; break;
    case 1213: delta = f->StemSnapV; break;
    case 5:
        // Groups are read from the front of the list, and places without an operand become 0:
        // three operands leave the fourth edge at 0.
        for (int i = 0; i < 4; ++i) f->FontBBox[i] = i < ops.count ? ops.items[i].real : 0;
        ops.count = 0;
        return;
    case 1207:
        for (int i = 0; i < 6; ++i) f->FontMatrix[i] = i < ops.count ? ops.items[i].real : 0;
        ops.count = 0;
        return;
    case 14:
        for (int i = 0; i < 4; ++i) f->XUID[i] = i < ops.count ? ops.items[i].integer : 0;
        ops.count = 0;
        return;
    case 18:
        // The size comes before the offset, so 50 900 means 50 bytes at 900. A single operand
        // counts as the offset, with size 0.
        f->PrivateSize = ops.count >= 2 ? ops.items[ops.count - 2].integer : 0;
        f->PrivateOffset = last.integer;
        ops.dropLast(2);
        return;
    case 1223:  // BaseFontBlend: accepted, not kept
        ops.count = 0;
        return;
    default:
        // The operators of CID fonts are reported and their operands thrown away, so that these do
        // not reach the next operator.
        if (op >= 1230 && op <= 1238) {
            PS_Message("WARNING: There is CID font - yet not unsupported", nullptr);
            ops.count = 0;
            return;
        }
        char code[16];
        // Two-byte operators are shown as 100 plus their second byte, so 1225 appears as 125.
        std::snprintf(code, sizeof code, "%d", op >= 1200 ? op - 1100 : op);
        PS_Message("CFF_WARNING: unknown dict code: ", code);
        return;
    }
    if (sid) *sid = last.integer;
    if (integer) *integer = last.integer;
    if (real) *real = last.real;
    if (delta) {
        ReadDelta(ops, delta);
        ops.count = 0;
        return;
    }
    // Takes away only the operand that was used; earlier ones stay in the list.
    ops.dropLast(1);
}

}  // namespace

// Mode 0 reads a Top DICT and any other mode a Private DICT. The mode only chooses the defaults,
// since Apply knows the operators of both. An operand cut off by the end of the data stops the
// scan, and the fields set so far stay.
void CFF_ScanDict(const uint8_t* p, uint32_t length, CffFontRecord* font, int mode) {
    if (mode == 0) SetTopDefaults(font);
    else SetPrivateDefaults(font);
    OperandList ops;
    uint32_t i = 0;
    while (i < length) {
        uint8_t b0 = p[i++];
        uint32_t left = length - i;
        if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107, with 139 standing for 0.
            int32_t v = b0 - 139;
            ops.push(v, float(v));
        } else if (b0 >= 247 && b0 <= 254) {
            if (left < 1) break;
            // Two bytes carry on where one ends: 247 0 is 108 and 250 255 is 1131, while 251 0 is
            // -108 and 254 255 is -1131.
            int32_t v = b0 <= 250 ? (b0 - 247) * 256 + p[i] + 108 : -(b0 - 251) * 256 - p[i] - 108;
            ++i;
            ops.push(v, float(v));
        } else if (b0 == 28) {
            if (left < 2) break;
            // The cast brings back the sign: FF FE is -2, not 65534.
            int32_t v = int16_t((p[i] << 8) | p[i + 1]);
            i += 2;
            ops.push(v, float(v));
        } else if (b0 == 29 || b0 == 255) {
            if (left < 4) break;
            // Each byte is widened to unsigned before the shift, because a high first byte would
            // overflow a signed int.
            int32_t v = int32_t((uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3]);
            i += 4;
            ops.push(v, float(v));
        } else if (b0 == 30) {
            float v;
            i += ReadReal(p + i, left, &v);
            // The integer form drops the fraction, so 1.5 is kept as 1 beside the real value.
            ops.push(int32_t(v), v);
        } else if (b0 == 12) {
            if (left < 1) break;
            // The second byte picks the operator: 12 7 becomes 1207, the FontMatrix.
            Apply(1200 + p[i++], ops, font);
        } else {
            Apply(b0, ops, font);
        }
    }
}
