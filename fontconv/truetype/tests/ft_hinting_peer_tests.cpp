// Converted cmr10 drawn by FreeType's TrueType interpreter: every glyph
// program runs without a fault, and the hints do what they are for: round
// letters lose their overshoot at text sizes and share the flat letters'
// heights on the pixel grid.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "ps/tests/kernel_fixture.h"
#include "support/converted_font.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

class FreeTypeHinting : public pstest::Kernel {
protected:
    void SetUp() override {
        pstest::Kernel::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
    }
    void TearDown() override {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool Open(bool hints) {
        std::string pfb = KpseFind("cmr10.pfb");
        if (pfb.empty()) return false;
        std::string path = TempPath(hints ? "cmr10-hinted.ttf" : "cmr10-plain.ttf");
        names = ConvertType1Font(pfb, path, hints);
        return !names.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0;
    }
    // The outline box in 26.6 pixels of a glyph at ppem.
    FT_BBox Box(const std::string& name, int ppem, FT_Int32 flags) {
        FT_BBox box{};
        FT_UInt index = FT_Get_Name_Index(face, const_cast<char*>(name.c_str()));
        EXPECT_NE(index, 0u) << name;
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)), 0);
        EXPECT_EQ(FT_Load_Glyph(face, index, flags), 0) << name;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        return box;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::string> names;
};

TEST_F(FreeTypeHinting, EveryGlyphProgramRunsCleanlyAtEverySize) {
    if (!Open(true)) GTEST_SKIP() << "cmr10.pfb not installed";
    for (int ppem : {8, 11, 12, 17, 24, 50}) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)), 0);
        for (FT_UInt g = 0; g < FT_UInt(face->num_glyphs); ++g)
            EXPECT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP | FT_LOAD_PEDANTIC | FT_LOAD_NO_AUTOHINT), 0)
                << names[g] << " at " << ppem;
    }
}

TEST_F(FreeTypeHinting, RoundLettersMeetTheFlatOnesAtTheZones) {
    if (!Open(true)) GTEST_SKIP() << "cmr10.pfb not installed";
    const FT_Int32 hinted = FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT;
    // Sizes where the overshoot alone would round up to a pixel more:
    // o's top (448) against x's (431), O's (705) against H's (683).
    for (int ppem : {15, 19, 22}) {
        FT_BBox x = Box("x", ppem, hinted), o = Box("o", ppem, hinted);
        EXPECT_EQ(o.yMax, x.yMax) << ppem;
        EXPECT_EQ(x.yMax % 64, 0) << ppem;
    }
    for (int ppem : {15, 22, 25}) {
        FT_BBox h = Box("H", ppem, hinted), o = Box("O", ppem, hinted);
        EXPECT_EQ(o.yMax, h.yMax) << ppem;
        EXPECT_EQ(h.yMax % 64, 0) << ppem;
    }
}

}  // namespace
