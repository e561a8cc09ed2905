// A real Type 1 font converted glyph by glyph into a TrueType font file,
// with the tables a TrueType rasteriser needs, for the peer tests.
#pragma once

#include <string>
#include <vector>

namespace ttftest {

// Converts every glyph of the .pfb (glyph 0 an empty .notdef) and writes
// the font to path. Returns the glyph names in glyph order; empty when the
// font cannot be read or the file written.
std::vector<std::string> ConvertType1Font(const std::string& pfb, const std::string& path, bool hints);

}  // namespace ttftest
