// The Unicode text of a glyph name the way text extraction reads it: TeX
// Live's glyph lists (texglyphlist.txt before glyphlist.txt), names of
// the forms uniXXXX[XXXX...] and uXXXX[XX], ligature names joined by "_"
// and suffixes after "." (Adobe's naming rules).
#pragma once

#include <string>

// The code points of the name; empty when nothing maps it.
std::u32string PDFWrite_GlyphNameText(const char* name);
