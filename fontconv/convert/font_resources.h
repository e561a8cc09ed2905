// Fonts installed for this process's text drawing. Fonts are registered
// with fontconfig as application fonts, found again by their family name.
#pragma once

#include <string>

// Registers a font file: true when fontconfig took at least one face.
bool FontResource_Add(const std::string& path);
// Unregisters a file added by FontResource_Add: fontconfig forgets
// application fonts only all at once, so the others are added again.
// false when the file was not added.
bool FontResource_Remove(const std::string& path);

// Result flags of checking a system font (0: the system has it as asked).
constexpr int SYSFONT_OTHER_FACE = 1;
constexpr int SYSFONT_OTHER_WEIGHT = 2;
constexpr int SYSFONT_OTHER_ITALIC = 4;
constexpr int SYSFONT_NOT_FOUND = 16;

// Whether the system offers the face in that weight and slant. The
// character set is not compared: fontconfig faces cover Unicode.
int CheckSystemFont(const std::string& faceName, int weight, int italic, int charset);
