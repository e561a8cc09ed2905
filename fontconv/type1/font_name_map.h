// The names under which fonts are stored in output files.
//
// The section "PDF Font Name Mapping" of an INI file maps font names to
// stored names: a key that is the whole name gives the stored name; else
// keys made of the name's first characters and "*" are tried, longest
// first, and the stored name is the key's value followed by the characters
// the "*" stood for. A subset font's stored name carries a prefix of six
// capital letters and "+" made from its subset tag.
#pragma once

#include <cstdint>
#include <string>

enum FontNameMapping : int { MAPPING_UNKNOWN, MAPPING_ON, MAPPING_OFF };

// The mapping state: decided on the first call, and the last answer, which
// a second call for the same name gets back unchanged.
struct FontNameMap {
    FontNameMapping mode;
    std::string last_name;
    std::string last_result;
    bool has_last;
};

// The stored name of a font whose subset tag is subset_tag (0: not a
// subset) through the section of the INI file at ini_path.
const std::string& FontNameMap_Map(FontNameMap* map, const std::string& ini_path, const char* name,
                                   uint32_t subset_tag);

// The six letters and "+" of a subset tag: letter k is 'A' plus the k-th
// base-26 digit, the least significant first.
std::string FontName_SubsetPrefix(uint32_t subset_tag);

// FontNameMap_Map over the program's private INI file, with one state for
// the life of the process. The text lives until the next call.
const char* PDFWrite_MapFontName(const char* name, uint32_t subset_tag);
