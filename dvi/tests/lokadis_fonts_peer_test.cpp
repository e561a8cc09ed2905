// The font pool finds TeX Live's fonts through Lokadis where kpsewhich
// finds them.
#include <gtest/gtest.h>

#include "dvi/lokadis_font_locator.h"
#include "peer_support.h"

namespace {

// Compares the locator's answers with Kpsewhich's, name by name, then installs it for the font
// pool and loads one font through it.
TEST(LokadisFontLocator, AgreesWithKpsewhich) {
    struct Case {
        const char* kind;
        const char* name;
    };
    // The last name stands for a font that is not installed, so the answers for a miss are
    // compared too.
    const Case cases[] = {
        {"tfm", "cmr10"}, {"tfm", "cmex10"}, {"tfm", "ecrm1000"}, {"tfm", "ptmr8r"},
        {"vf", "ptmr7t"},  {"vf", "ptmr8t"},  {"vf", "cmr10"},    {"ovf", "cmr10"},
        {"tfm", "pellix-no-such-font"},
    };
    for (const Case& c : cases) {
        std::string file = std::string(c.name) + "." + c.kind;
        EXPECT_EQ(DVI_Lokadis_Font_Locator(c.kind, c.name, nullptr), Kpsewhich(file)) << file;
    }
}

TEST(LokadisFontLocator, LoadsMetricsIntoThePool) {
    DVI_Use_Lokadis_Fonts();
    TeXFont* font = Find_DVI_Font("cmr10");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, "cmr10");
    EXPECT_NE(font->rows[0], nullptr);  // the character widths were read
    // The locator and the pool outlive the test, so both are reset here.
    DVI_Set_Font_Locator(nullptr, nullptr);
    DVI_Font_Pool_Clear();
}

}  // namespace
