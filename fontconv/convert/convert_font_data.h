// The parts of a Type 1 font dictionary the conversion needs, read and
// checked before anything is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/object.h"

struct ConvertFontData {
    PSDict* charStrings = nullptr;
    PSDict* priv = nullptr;
    float fontMatrix[6] = {};
    float slant = 0;
    PSObject subrs{};
    PSObject otherSubrs{};  // null when the font has none
    std::string fontName;
    std::string fullName;
    std::string notice;
    std::string version;
    std::string identifier;  // name ID 3
    // FontInfo's underline: the centre of the stroke and its thickness.
    float underlinePosition = -100, underlineThickness = 50;
    int32_t lenIV = 4;
    std::vector<int32_t> blueValues, otherBlues;
    int32_t blueFuzz = 1;
};

// Fills data from the font: nullptr on success, else the reason the
// font is inconsistent ("No CharStrings", "Invalid BlueValues type", ...).
const char* Convert_ReadFontData(PSDict* font, ConvertFontData* data);

// The text of a string or name object; empty for anything else.
std::string Convert_ObjectText(const PSObject& object);
// The entry of a dictionary under a key text, or none.
PSObject* Convert_Lookup(PSDict* dict, const char* key);
