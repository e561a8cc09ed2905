// TeX dimensions of papersize specials in points.
#include <gtest/gtest.h>

#include "tools/dvirender/paper_size.h"

// PostScript points are 72 to the inch and TeX's pt 72.27, so 614.295pt must give 614.295 * 72 /
// 72.27 = 612.
TEST(PaperDimension, UnitsAndRefusedTexts)
{
    struct Case {
        const char* text;
        // False for a missing unit, a minus sign, trailing letters, an empty text and a length as
        // large as 1e9in.
        bool ok;
        double points;
    } cases[] = {
        {"614.295pt", true, 612.0},   {"794.96999pt", true, 792.0},  {"210mm", true, 595.2756},
        {"29.7cm", true, 841.8898},   {"8.5truein", true, 612.0},    {"72bp", true, 72.0},
        {"1pc", true, 11.9552},       {"65536sp", true, 0.99626},    {"12", false, 0},
        {"-3pt", false, 0},           {"3ptx", false, 0},            {"", false, 0},
        {"1e9in", false, 0},
    };
    for (const Case& c : cases) {
        double points = 0;
        EXPECT_EQ(Paper_Dimension(c.text, &points), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(points, c.points, 0.001) << c.text;
        }
    }
}
