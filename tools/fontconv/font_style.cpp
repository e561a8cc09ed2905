/*
 * Reads a font's family, weight and slant out of its dictionary by looking up named entries; one
 * that is not found leaves its field at the default.
 */
#include "tools/fontconv/font_style.h"

#include "fontconv/convert/convert_font_data.h"

namespace {

bool mentions(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

FontStyle FontStyle_Of(PSDict* font, const std::string& family_override) {
    FontStyle style;
    PSObject* info_entry = Convert_Lookup(font, "FontInfo");
    PSDict* info = info_entry && PS_typeof(*info_entry) == PS_DICT ? info_entry->value.dict : nullptr;
    style.family = family_override;
    if (style.family.empty())
        if (PSObject* name = Convert_Lookup(font, "FontName")) style.family = Convert_ObjectText(*name);
    if (PSObject* weight = Convert_Lookup(info, "Weight")) {
        const std::string text = Convert_ObjectText(*weight);
        // The words are matched as case-sensitive substrings, so "SemiBold" gives 700 as well,
        // while "Demibold" stays at 400.
        if (mentions(text, "Bold") || mentions(text, "Black") || mentions(text, "Heavy")) style.weight = 700;
    }
    // The type is tested first because it tells which member of the value holds the number.
    if (PSObject* angle = Convert_Lookup(info, "ItalicAngle"))
        style.italic = (PS_typeof(*angle) == PS_INTEGER && angle->value.integer != 0) ||
                       (PS_typeof(*angle) == PS_REAL && angle->value.real != 0);
    return style;
}
