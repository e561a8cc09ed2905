// What converttoTTF needs to know of a font beyond its dictionary: the
// family it belongs to, its weight class and whether it slants, read from
// FontInfo the way font installers read an AFM.
#pragma once

#include <string>

#include "ps/dict.h"

struct FontStyle {
    std::string family;
    int weight = 400;
    bool italic = false;
};

// family_override wins when not empty; else the FontName: FontInfo's
// FamilyName is shared by faces (cmr10 and cmtt10 are both "Computer
// Modern") that would then replace each other on the system. Weight 700 for a Weight naming Bold, Black or Heavy, else 400;
// italic for a non-zero ItalicAngle.
FontStyle FontStyle_Of(PSDict* font, const std::string& family_override);
