/*
 * Gathers what the conversion needs from a Type 1 font dictionary into one record, and stops at
 * the first entry that makes the font unusable. Lookups go by key text and yield null for an
 * absent dictionary or entry, so the reader can tell required entries, which return a reason, from
 * optional ones, which keep or receive a default. On failure the record may be partly filled.
 * Dictionaries are kept as pointers into the font, while texts and blue values are copied out.
 */
#include "fontconv/convert/convert_font_data.h"

#include <cstdio>

#include "fontconv/truetype/font_matrix.h"
#include "ps/message.h"
#include "ps/names.h"

std::string Convert_ObjectText(const PSObject& object) {
    // The object's length bounds the text, not a terminating zero.
    if (PS_typeof(object) == PS_STRING) return std::string(object.value.string ? object.value.string : "", object.length);
    if (PS_typeof(object) == PS_NAME) {
        size_t length = 0;
        const char* text = PS_nametext(int32_t(object.value.word), &length);
        return text ? std::string(text, length) : std::string();
    }
    return {};
}

PSObject* Convert_Lookup(PSDict* dict, const char* key) {
    if (!dict) return nullptr;
    // A negative id means there is no name to look up.
    int32_t id = PS_intern(key, -1);
    return id < 0 ? nullptr : PS_lookup(dict, id);
}

namespace {

PSDict* DictEntry(PSDict* dict, const char* key) {
    // A wrong type counts as absent, so a Private that is not a dictionary is reported as "No
    // Private".
    PSObject* o = Convert_Lookup(dict, key);
    return o && PS_typeof(*o) == PS_DICT ? o->value.dict : nullptr;
}

// A blue array: nullptr, or the reason it is refused.
const char* ReadBlues(PSDict* priv, const char* key, const char* badType, const char* badElement,
                      std::vector<int32_t>* out) {
    PSObject* o = Convert_Lookup(priv, key);
    // Blue arrays are optional: an absent one leaves the list empty and is no error.
    if (!o) return nullptr;
    if (PS_typeof(*o) != PS_ARRAY && PS_typeof(*o) != PS_PACKEDARRAY) return badType;
    for (uint32_t i = 0; i < o->length; ++i) {
        const PSObject& e = o->value.array[i];
        // Values are appended, so the list must start empty. Reals lose their fraction towards
        // zero: -15.7 becomes -15.
        if (PS_typeof(e) == PS_INTEGER) out->push_back(e.value.integer);
        else if (PS_typeof(e) == PS_REAL) out->push_back(int32_t(e.value.real));
        else return badElement;
    }
    return nullptr;
}

// A number entry, left as it is when absent or of another type.
void ReadNumber(PSDict* dict, const char* key, float* out) {
    PSObject* o = Convert_Lookup(dict, key);
    if (o && PS_typeof(*o) == PS_INTEGER) *out = float(o->value.integer);
    else if (o && PS_typeof(*o) == PS_REAL) *out = o->value.real;
}

}  // namespace

const char* Convert_ReadFontData(PSDict* font, ConvertFontData* data) {
    data->charStrings = DictEntry(font, "CharStrings");
    if (!data->charStrings) return "No CharStrings";
    data->priv = DictEntry(font, "Private");
    if (!data->priv) return "No Private";
    PSObject* matrix = Convert_Lookup(font, "FontMatrix");
    if (!matrix) return "No FontMatrix";
    if (ReadFontMatrix(data->fontMatrix, *matrix) != 0) return "Invalid FontMatrix";
    // The horizontal shear relative to the horizontal scale: [0.001 0 0.0002 0.001 0 0] gives 0.2.
    // An upright font keeps 0, and the test on the first element avoids dividing by zero.
    if (data->fontMatrix[2] != 0 && data->fontMatrix[0] != 0) data->slant = data->fontMatrix[2] / data->fontMatrix[0];
    PSObject* subrs = Convert_Lookup(data->priv, "Subrs");
    if (!subrs) return "No Subrs";
    data->subrs = *subrs;
    PSObject* otherSubrs = Convert_Lookup(data->priv, "OtherSubrs");
    // OtherSubrs is looked for in Private first, then in the font dictionary itself; with neither,
    // a null object stands for it.
    if (!otherSubrs) otherSubrs = Convert_Lookup(font, "OtherSubrs");
    data->otherSubrs = otherSubrs ? *otherSubrs : PS_make_null();
    PSObject* fontName = Convert_Lookup(font, "FontName");
    if (!fontName) return "No FontName";
    data->fontName = Convert_ObjectText(*fontName);
    PSDict* info = DictEntry(font, "FontInfo");
    if (!info) return "No FontInfo";
    PSObject* fullName = Convert_Lookup(info, "FullName");
    if (!fullName) return "No FontInfo/FullName";
    data->fullName = Convert_ObjectText(*fullName);
    PSObject* notice = Convert_Lookup(info, "Notice");
    data->notice = notice ? Convert_ObjectText(*notice) : "Unknown";
    PSObject* version = Convert_Lookup(info, "version");
    data->version = version ? Convert_ObjectText(*version) : "0.00";
    // Both numbers keep the record's defaults, -100 and 50, when FontInfo lacks them or holds
    // another type.
    ReadNumber(info, "UnderlinePosition", &data->underlinePosition);
    ReadNumber(info, "UnderlineThickness", &data->underlineThickness);

    PSObject* uniqueID = Convert_Lookup(data->priv, "UniqueID");
    // An integer UniqueID becomes the identifier in decimal; any other type is treated like a
    // missing one and the FontName is used.
    if (uniqueID && PS_typeof(*uniqueID) == PS_INTEGER) {
        char text[16];
        std::snprintf(text, sizeof text, "%ld", long(uniqueID->value.integer));
        data->identifier = text;
    } else {
        // Name ID 3 is a unique identifier, not a display text: a very
        // long FontName is kept whole, the name table takes any length.
        data->identifier = "Pellix:" + data->fontName;
    }

    PSObject* lenIV = Convert_Lookup(data->priv, "lenIV");
    // 4 is the Type 1 default for the random bytes that lead a charstring.
    data->lenIV = lenIV && PS_typeof(*lenIV) == PS_INTEGER ? lenIV->value.integer : 4;
    if (const char* bad = ReadBlues(data->priv, "BlueValues", "Invalid BlueValues type",
                                    "Invalid type in BlueValues array", &data->blueValues))
        return bad;
    if (const char* bad = ReadBlues(data->priv, "OtherBlues", "Invalid OtherBlues type",
                                    "Invalid type in OtherBlues array", &data->otherBlues))
        return bad;
    PSObject* fuzz = Convert_Lookup(data->priv, "BlueFuzz");
    // Unlike a bad blue array, a BlueFuzz of the wrong type only warns, and the default of 1
    // stays.
    if (fuzz && PS_typeof(*fuzz) == PS_INTEGER) data->blueFuzz = fuzz->value.integer;
    else if (fuzz) PS_Message("WARNING: Invalid BlueFuzz type in the font", nullptr);
    return nullptr;
}
