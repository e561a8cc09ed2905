// Reading and rewriting the strings of a font's name table.
#pragma once

#include <cstdint>
#include <string>

#include "fontconv/truetype/ttf_font.h"

// Points the family (ID 1) and full name (ID 4) records of every
// platform at newName, appended to the string storage: as two-byte text
// where the old string was (it held a zero byte), else as it is. The old
// strings stay unreferenced. false when the font has no usable name table.
bool TTF_RenameFont(TTFFont* font, const std::string& newName);

// The bytes of the first record with nameID, whatever its platform (empty
// when no record has it); false when the font has no name table. A record
// pointing outside the table gives the bytes that lie inside.
bool TTF_NameString(const TTFFont* font, uint32_t nameID, std::string* out);
