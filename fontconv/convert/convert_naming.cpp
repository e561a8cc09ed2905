/*
 * Chooses a style name and a full name for the converted font. The font's own FullName wins when
 * it equals or extends the family name; otherwise both names are built from weight and italic
 * flag.
 */
#include "fontconv/convert/convert_naming.h"

#include "ps/message.h"

ConvertNames Convert_StyleNames(const std::string& familyName, const std::string& fontFullName, int32_t weight,
                                int32_t italic) {
    if (fontFullName == familyName) return {"Regular", fontFullName};
    // Family "Foo Sans" with full name "Foo Sans Light" gives style "Light", the blanks between
    // being skipped.
    if (fontFullName.size() > familyName.size() && fontFullName.compare(0, familyName.size(), familyName) == 0) {
        size_t at = familyName.size();
        while (at < fontFullName.size() && static_cast<unsigned char>(fontFullName[at]) <= 32) ++at;
        return {fontFullName.substr(at), fontFullName};
    }
    bool bold = weight >= CONVERT_BOLD_WEIGHT;
    bool slanted = italic != 0;
    ConvertNames names;
    names.style = bold && slanted ? "Bold Italic" : bold ? "Bold" : slanted ? "Italic" : "Regular";
    names.fullName = familyName;
    if (bold || slanted) names.fullName += " " + names.style;
    PS_Message("FullName=", names.fullName.c_str());
    return names;
}
