/*
 * Turns a font's own name into the name stored in the output, using exact and wildcard keys of one
 * INI section. The mapping state leaves unknown once, and a section without keys turns mapping off
 * for as long as that state lives. A one-entry cache holds the last name with its finished result,
 * so asking again for the same font reads no INI values and posts no second message.
 */
#include "fontconv/type1/font_name_map.h"

#include <cstdio>
#include <optional>

#include "platform/ini.h"
#include "ps/message.h"
#include "ps/private_ini.h"

namespace {

constexpr const char* SECTION = "PDF Font Name Mapping";
// Values are read into a buffer of this size, as the profile API does.
constexpr size_t VALUE_SIZE = 128;

// The value of key, cut as the profile API's buffer would cut it; none
// when the key is missing.
std::optional<std::string> read_value(const std::string& ini_path, const std::string& key) {
    std::optional<std::string> value = pellix::platform::ini_value(ini_path, SECTION, key.c_str());
    // A value of 128 or more characters keeps its first 127, leaving the place a terminator would
    // take in the buffer.
    if (value && value->size() >= VALUE_SIZE) value->resize(VALUE_SIZE - 1);
    return value;
}

void report_stored(const char* name, const std::string& stored) {
    char text[320];
    std::snprintf(text, sizeof text, "Store font %s as ", name);
    PS_Message(text, stored.c_str());
}

std::string mapped_name(FontNameMap* map, const std::string& ini_path, const char* name) {
    if (map->mode == MAPPING_OFF) return name;
    const std::string whole(name);
    std::optional<std::string> value = read_value(ini_path, whole);
    if (value && !value->empty()) {
        report_stored(name, *value);
        return *value;
    }
    // For "ABCD" the keys tried are "ABC*", "AB*", "A*" and "*"; a value "X" under "AB*" gives
    // "XCD". A value that starts with ";" counts as missing and the search goes on, while an empty
    // value is accepted and just removes the matched characters.
    for (size_t kept = whole.size(); kept-- > 0;) {
        value = read_value(ini_path, whole.substr(0, kept) + "*");
        if (!value || (!value->empty() && (*value)[0] == ';')) continue;
        std::string stored = *value + whole.substr(kept);
        report_stored(name, stored);
        return stored;
    }
    PS_Message("WARNING: Font is loaded into PDF without name mapping: ", name);
    return name;
}

}  // namespace

std::string FontName_SubsetPrefix(uint32_t subset_tag) {
    std::string prefix;
    // Tag 27 has the digits 1, 1, 0, 0, 0, 0 and gives "BBAAAA+".
    for (int k = 0; k < 6; ++k) {
        prefix += static_cast<char>('A' + subset_tag % 26);
        subset_tag /= 26;
    }
    return prefix + "+";
}

const std::string& FontNameMap_Map(FontNameMap* map, const std::string& ini_path, const char* name,
                                   uint32_t subset_tag) {
    if (map->mode == MAPPING_UNKNOWN) {
        map->mode = pellix::platform::ini_key_names(ini_path, SECTION).empty() ? MAPPING_OFF : MAPPING_ON;
        if (map->mode == MAPPING_OFF)
            PS_Message("WARNING: ", "Name Mapping for fonts embedded into PDF is switched off");
    }
    if (map->has_last && map->last_name == name) return map->last_result;
    std::string result = mapped_name(map, ini_path, name);
    // Added after the mapping, so INI keys are matched against the bare name and a subset gets its
    // prefix even when mapping is off.
    if (subset_tag != 0) result = FontName_SubsetPrefix(subset_tag) + result;
    map->last_name = name;
    map->last_result = result;
    map->has_last = true;
    return map->last_result;
}

const char* PDFWrite_MapFontName(const char* name, uint32_t subset_tag) {
    static FontNameMap map{};
    return FontNameMap_Map(&map, PrivateINIFile(), name, subset_tag).c_str();
}
