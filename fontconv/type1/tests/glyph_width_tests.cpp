// The width a glyph program declares, read from its first bytes: the
// forms of hsbw and sbw, a width written as quotients past the first
// bytes deciphered, and programs that declare none.
#include <gtest/gtest.h>

#include "fontconv/type1/glyph_width.h"
#include "fontconv/type1/tests/type1_test_support.h"

using namespace type1_tests;

namespace {

struct WidthCase {
    const char* name;
    const char* listing;
    int lenIV;
    bool declared;
    float width;
};

class GlyphWidth : public Type1Test, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(GlyphWidth, IsTheWidthTheProgramOpensWith) {
    FontSource f;
    f.lenIV = GetParam().lenIV;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["g"] = GetParam().listing;
    PSDict* font = MakeFont(f);
    float width = -1;
    EXPECT_EQ(Type1_GlyphWidth(font, NameId("g"), &width), GetParam().declared);
    if (GetParam().declared) EXPECT_FLOAT_EQ(width, GetParam().width);
}

// 600 x 2^16 halved sixteen times: the width is known only 54 bytes in.
const char* const LONG_QUOTIENT =
    "0 39321600 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div 2 div hsbw "
    "endchar";

INSTANTIATE_TEST_SUITE_P(
    Table, GlyphWidth,
    ::testing::Values(WidthCase{"hsbw", "20 600 hsbw 10 20 rmoveto 100 0 rlineto closepath endchar", 4, true, 600},
                      WidthCase{"sbw", "20 0 700 0 sbw 10 20 rmoveto endchar", 4, true, 700},
                      WidthCase{"quotient", "0 1000 3 div hsbw endchar", 4, true, 1000.0f / 3},
                      WidthCase{"quotient_past_the_first_bytes", LONG_QUOTIENT, 4, true, 600},
                      WidthCase{"quotient_past_the_first_bytes_in_the_clear", LONG_QUOTIENT, -1, true, 600},
                      WidthCase{"no_side_bearing_first", "10 20 rmoveto 0 600 hsbw endchar", 4, false, 0},
                      WidthCase{"cut_off_before_its_width", "0 39321600 2 div 2 div 2 div", 4, false, 0},
                      WidthCase{"empty", "", 4, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
