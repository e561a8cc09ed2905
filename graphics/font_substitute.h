// Which standard font stands in for a font that no file gives, judged by
// the words of its name, as ghostscript judges it: a family from names
// of typefaces (Times, Arial, Palatino, Charter, Serif, ...), bold from
// Bold, Demi, Heavy or Black, slanted from Italic or Oblique, narrow from
// Narrow or Condensed. The words are matched as they are spelled in
// PostScript names (capitalised; "bold" also in lower case, as in
// "Semibold"), anywhere in the name.
#pragma once

#include <string_view>

// The name of one of the 35 standard fonts, or nullptr when the name
// says nothing of family, weight, slant or width: then the default font
// stands in. A name that says only how it is drawn (bold, slanted,
// narrow) gets Helvetica's face of that kind.
const char* FontSubstitute_For(std::string_view name);
