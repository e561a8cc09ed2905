// Fonts for the tests of the Type 1 work: small fonts assembled from
// readable charstring listings, real fonts of TeX Live loaded through the
// interpreter's font procedures, and readable views of what the code
// under test produced (listings, outlines, marked glyphs).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fontconv/type1/font_subset.h"
#include "graphics/path_element.h"
#include "graphics/tests/graphics_kernel.h"

namespace type1_tests {

// A font made of listings as t1disasm prints them ("0 500 hsbw ...").
struct FontSource {
    std::map<std::string, std::string> glyphs;
    std::vector<std::string> subrs;
    int othersubrs = 4;     // empty procedures
    int lenIV = 4;
    std::map<int, std::string> encoding;  // code -> glyph; the rest .notdef
    bool rd_procs = true;   // Private defines RD, ND, NP
};

// Subrs 0 to 4 in their usual roles: flex end, start and point (0-2),
// an empty one (3) and hint replacement (4).
inline const std::vector<std::string> STANDARD_SUBRS = {
    "3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return", "0 2 callothersubr return",
    "return", "1 3 callothersubr pop callsubr return"};

// The font as an interpreter dictionary (FontName /TestFont).
PSDict* MakeFont(const FontSource& source);

// A font file of TeX Live loaded as the interpreter loads fonts; none
// when kpsewhich does not find it.
PSDict* LoadRealFont(const std::string& file);
std::string FindFile(const std::string& file);
std::string Capture(const std::string& command);

// A stored charstring as a listing: Type 1 commands by their t1disasm
// names; with type2, Type 2 commands ("hstemhm", "hintmask" followed by
// its mask bytes as "#xx", "flex"...).
std::string Disassemble(const PSObject& stored, int lenIV, bool type2 = false);

std::string NameText(int32_t id);
int32_t NameId(const std::string& text);

// The glyphs of a CharStrings dictionary that carry the used mark.
std::set<std::string> MarkedGlyphs(PSDict* charstrings);

// One glyph's outline in glyph units through the graphics code's own
// charstring interpreter: "M x y", "L x y", "C x1 y1 x2 y2 x3 y3", "Z".
std::vector<std::string> Outline(PSDict* font, const std::string& glyph);

// A file in the test's own temporary folder.
std::string ScratchPath(const std::string& name);

class Type1Test : public gtest_graphics::GraphicsKernel {
protected:
    void SetUp() override;
    FontSubset subset_{};
};

}  // namespace type1_tests
