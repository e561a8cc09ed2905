// The Top DICT and Private DICT of the CFF writer.
#include <cmath>
#include <cstdio>

#include "fontconv/type1/cff_numbers.h"
#include "fontconv/type1/cff_writer.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// Encodes the two dictionaries of a CFF font as operands followed by their operator. Private
// entries are looked up by key in the font's Private dictionary and go out as delta arrays or
// single values, while the Top DICT takes its values from the arguments, the OpenType record and
// the font. An entry whose key is absent is left out, operator included. Both public functions
// append to the caller's buffer and return only the bytes they added, which CFF_Write needs for
// its offsets.
enum : int {
    OP_VERSION = 0, OP_NOTICE = 1, OP_FULLNAME = 2, OP_FAMILYNAME = 3, OP_WEIGHT = 4, OP_FONTBBOX = 5,
    OP_BLUEVALUES = 6, OP_OTHERBLUES = 7, OP_FAMILYBLUES = 8, OP_FAMILYOTHERBLUES = 9, OP_STDHW = 10,
    OP_STDVW = 11, OP_CHARSET = 15, OP_CHARSTRINGS = 17, OP_PRIVATE = 18,
    OP_FONTMATRIX = CFF_ESCAPED_OP + 7, OP_BLUESCALE = CFF_ESCAPED_OP + 9, OP_BLUESHIFT = CFF_ESCAPED_OP + 10,
    OP_BLUEFUZZ = CFF_ESCAPED_OP + 11, OP_STEMSNAPH = CFF_ESCAPED_OP + 12, OP_STEMSNAPV = CFF_ESCAPED_OP + 13,
    OP_FORCEBOLD = CFF_ESCAPED_OP + 14, OP_FORCEBOLDTHRESHOLD = CFF_ESCAPED_OP + 15,
    OP_LANGUAGEGROUP = CFF_ESCAPED_OP + 17, OP_EXPANSIONFACTOR = CFF_ESCAPED_OP + 18,
    OP_INITIALRANDOMSEED = CFF_ESCAPED_OP + 19,
};

// Ties a key of the Private dictionary to its DICT operator; the order of a table of these is the
// order of the entries written.
struct DictKey {
    const char* key;
    int op;
};

bool is_number(const PSObject& o) { return PS_typeof(o) == PS_INTEGER || PS_typeof(o) == PS_REAL; }
// Anything but an integer or a real reads as 0, so callers that must report a wrong type test
// is_number themselves.
double dict_number(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? o.value.integer : PS_typeof(o) == PS_REAL ? o.value.real : 0.0;
}

// Whole values take the integer form and others the real form: 15 becomes one byte, 0.5 a packed
// real. The strict bound keeps the cast within int32_t; larger values fall through to the real
// form.
void put_number(double value, std::vector<uint8_t>* b) {
    if (value == std::floor(value) && std::fabs(value) < 2147483647.0) CFF_PutInt(static_cast<int32_t>(value), b);
    else CFF_AddF(b, value);
}

// Writes each element as its difference from the one before. BlueValues [-15 0 700 715] goes out
// as -15 15 700 15 and then operator 6.
void put_delta_array(PSDict* priv, const DictKey& k, std::vector<uint8_t>* b) {
    PSObject* value = FontSubset_Lookup(priv, k.key);
    if (!value) return;
    if (!FontSubset_IsArray(value)) {
        PS_Message("CFF_Private ERROR: Bad Type of: ", k.key);
        return;
    }
    // An empty array writes neither operands nor operator, the same as an absent key.
    if (value->length == 0) return;
    double previous = 0.0;
    for (uint32_t i = 0; i < value->length; ++i) {
        const PSObject& e = value->value.array[i];
        // A foreign element stands for 0, so pairs of zones stay pairs.
        if (!is_number(e)) PS_Message("CFF_Private ERROR: Bad component type of: ", k.key);
        double current = dict_number(e);
        put_number(current - previous, b);
        // The running value is the element just read, so a foreign element also resets it to 0:
        // after 700 it is written as -700, and a following 715 is written as 715.
        previous = current;
    }
    CFF_PutOperator(k.op, b);
}

// Writes one operand and its operator. An array stands for its first element, which is how the
// one-element StdHW and StdVW arrays of a Type 1 font get through.
void put_single(PSDict* priv, const DictKey& k, std::vector<uint8_t>* b) {
    PSObject* value = FontSubset_Lookup(priv, k.key);
    if (!value) return;
    if (FontSubset_IsArray(value)) {
        if (value->length == 0) return;
        value = &value->value.array[0];
    }
    switch (PS_typeof(*value)) {
    // DICT data has no boolean type, so true and false are written as the integers 1 and 0.
    case PS_BOOLEAN: CFF_PutInt(value->value.word ? 1 : 0, b); break;
    case PS_INTEGER: CFF_PutInt(value->value.integer, b); break;
    case PS_REAL: CFF_AddF(b, value->value.real); break;
    // Returning here skips the operator, which would otherwise stand in the DICT without an
    // operand.
    default: PS_Message("CFF_Private ERROR: Bad component type of: ", k.key); return;
    }
    CFF_PutOperator(k.op, b);
}

// The upper bounds are inclusive: 350 gives Light, 351 and 400 give Regular, 600 gives Semibold.
// These names are CFF standard strings, so they take no place in the String INDEX.
const char* weight_name(int32_t weight_class) {
    if (weight_class <= 350) return "Light";
    if (weight_class <= 450) return "Regular";
    if (weight_class <= 550) return "Medium";
    if (weight_class <= 650) return "Semibold";
    if (weight_class <= 750) return "Bold";
    return "Black";
}

// The FontMatrix to write, or false when it is the default 1/1000 one
// (or not six numbers). The PDF variant compares the scale elements with
// a tolerance and the others exactly; the OpenType one all with the
// tolerance.
bool font_matrix(PSDict* font, bool opentype, double m[6]) {
    PSObject* value = FontSubset_Lookup(font, "FontMatrix");
    if (!FontSubset_IsArray(value) || value->length != 6) return false;
    const double standard[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool same = true;
    for (int i = 0; i < 6; ++i) {
        // The loop runs through all six elements even after a mismatch, because the caller writes
        // the whole of m when the result is true.
        m[i] = dict_number(value->value.array[i]);
        bool tolerant = opentype || i == 0 || i == 3;
        // A scale of 0.0010005 still counts as the default. An element of 0.0000001 in second
        // place makes the PDF variant write the matrix, but not the OpenType one.
        same = same && (tolerant ? std::fabs(m[i] - standard[i]) <= 1e-6 : m[i] == standard[i]);
    }
    return !same;
}

}  // namespace

// Needs no offsets, so its result can be built once and its size handed to CFF_TopDict.
int CFF_Private(FontSubset* s, const CFFOpenType* opentype, std::vector<uint8_t>* b) {
    size_t before = b->size();
    static const DictKey deltas[] = {
        {"BlueValues", OP_BLUEVALUES}, {"OtherBlues", OP_OTHERBLUES}, {"FamilyBlues", OP_FAMILYBLUES},
        {"FamilyOtherBlues", OP_FAMILYOTHERBLUES}, {"StemSnapH", OP_STEMSNAPH}, {"StemSnapV", OP_STEMSNAPV},
    };
    for (const DictKey& k : deltas) put_delta_array(s->Private, k, b);
    static const DictKey pdf_singles[] = {
        {"BlueScale", OP_BLUESCALE}, {"BlueShift", OP_BLUESHIFT}, {"BlueFuzz", OP_BLUEFUZZ}, {"StdHW", OP_STDHW},
        {"StdVW", OP_STDVW}, {"ForceBold", OP_FORCEBOLD}, {"ForceBoldThreshold", OP_FORCEBOLDTHRESHOLD},
        {"LanguageGroup", OP_LANGUAGEGROUP}, {"ExpansionFactor", OP_EXPANSIONFACTOR},
        {"initialRandomSeed", OP_INITIALRANDOMSEED},
    };
    // The same ten keys as the PDF list, in another order: the ForceBold pair comes first.
    static const DictKey opentype_singles[] = {
        {"ForceBold", OP_FORCEBOLD}, {"ForceBoldThreshold", OP_FORCEBOLDTHRESHOLD}, {"BlueScale", OP_BLUESCALE},
        {"BlueShift", OP_BLUESHIFT}, {"BlueFuzz", OP_BLUEFUZZ}, {"StdHW", OP_STDHW}, {"StdVW", OP_STDVW},
        {"LanguageGroup", OP_LANGUAGEGROUP}, {"ExpansionFactor", OP_EXPANSIONFACTOR},
        {"initialRandomSeed", OP_INITIALRANDOMSEED},
    };
    if (opentype) {
        for (const DictKey& k : opentype_singles) {
            bool force_bold = k.op == OP_FORCEBOLD || k.op == OP_FORCEBOLDTHRESHOLD;
            // disable_force_bold drops the threshold together with the flag; the other entries are
            // unaffected.
            if (!(force_bold && opentype->disable_force_bold)) put_single(s->Private, k, b);
        }
    } else {
        for (const DictKey& k : pdf_singles) put_single(s->Private, k, b);
    }
    return static_cast<int>(b->size() - before);
}

// CFF_Write calls this several times with different offsets. Integer operands vary in length, 1131
// taking two bytes and 1132 three, so the returned size can change with the offsets.
int CFF_TopDict(FontSubset* s, CFFStrings* strings, const CFFOpenType* opentype, PSDict* font, int32_t charset,
                int32_t charstrings, int32_t private_offset, int32_t private_size, std::vector<uint8_t>* b) {
    size_t before = b->size();
    if (opentype) {
        const std::pair<std::string, int> names[] = {
            {opentype->version, OP_VERSION}, {"Removed", OP_NOTICE}, {opentype->full_name, OP_FULLNAME},
            {opentype->family_name, OP_FAMILYNAME}, {weight_name(opentype->weight_class), OP_WEIGHT},
        };
        for (const auto& [text, op] : names) {
            // A repeated call finds the strings that the first one added and gets the same ids, so
            // rebuilding the DICT does not grow the String INDEX.
            CFF_PutInt(CFF_SID(strings, text), b);
            CFF_PutOperator(op, b);
        }
    }
    double m[6];
    if (font_matrix(font, opentype != nullptr, m)) {
        for (double v : m) {
            // As an integer, 0 takes one byte; as a real it would take two.
            if (v == 0) CFF_PutInt(0, b);
            else CFF_AddF(b, v);
        }
        CFF_PutOperator(OP_FONTMATRIX, b);
    }
    for (int i = 0; i < 4; ++i) {
        if (opentype) CFF_AddF(b, opentype->bbox[i]);
        else CFF_AddF(b, s->FontBBox[i]);
    }
    CFF_PutOperator(OP_FONTBBOX, b);
    CFF_PutInt(charset, b);
    CFF_PutOperator(OP_CHARSET, b);
    CFF_PutInt(charstrings, b);
    CFF_PutOperator(OP_CHARSTRINGS, b);
    // The Private operator takes the size first and the offset second, the reverse of this
    // function's parameter order.
    CFF_PutInt(private_size, b);
    CFF_PutInt(private_offset, b);
    CFF_PutOperator(OP_PRIVATE, b);
    return static_cast<int>(b->size() - before);
}
