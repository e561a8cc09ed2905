/*
 * Checks the colour arithmetic on plain numbers, with no interpreter or driver: packing channels
 * into one value and converting between RGB and other colour models. Several tests feed
 * out-of-range input, which must come out clamped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/packed_color.h"

namespace {

TEST(PackedColor, ChannelsRoundAndClamp) {
    EXPECT_EQ(Color_Pack(Color_Channel(1), Color_Channel(0.5f), Color_Channel(0)), 0x80FFu);
    EXPECT_EQ(Color_Channel(1.2f), 255);  // not 306 mod 256
    EXPECT_EQ(Color_Channel(-0.5f), 0);
    EXPECT_EQ(Color_Channel(NAN), 0);
    EXPECT_EQ(Color_Channel(0.001f), 0);
    // Rounds to nearest: 0.002 * 255 = 0.51 goes up to 1, while 0.255 from the line above goes
    // down to 0.
    EXPECT_EQ(Color_Channel(0.002f), 1);
    const PackedColor c = Color_Pack(1, 2, 3);
    EXPECT_EQ(Color_Red(c), 1);
    EXPECT_EQ(Color_Green(c), 2);
    EXPECT_EQ(Color_Blue(c), 3);
}

struct HsbCase {
    float h, s, b;
    float r, g, bl;
};

class HsbToRgb : public ::testing::TestWithParam<HsbCase> {};

TEST_P(HsbToRgb, MatchesTheSextants) {
    const HsbCase& c = GetParam();
    float rgb[3];
    Color_HSBToRGB(c.h, c.s, c.b, rgb);
    EXPECT_NEAR(rgb[0], c.r, 1e-4);
    EXPECT_NEAR(rgb[1], c.g, 1e-4);
    EXPECT_NEAR(rgb[2], c.bl, 1e-4);
}

// For 0.1, 0.5, 0.8 the hue lies 0.6 into the first sextant: red is 0.8, blue 0.8 * (1 - 0.5) =
// 0.4, green 0.8 * (1 - 0.5 * 0.4) = 0.64. Hue 1 is red again, like hue 0.
INSTANTIATE_TEST_SUITE_P(Table, HsbToRgb,
                         ::testing::Values(HsbCase{0, 1, 1, 1, 0, 0}, HsbCase{1, 1, 1, 1, 0, 0},
                                           HsbCase{1.0f / 3, 1, 1, 0, 1, 0}, HsbCase{2.0f / 3, 1, 0.5f, 0, 0, 0.5f},
                                           HsbCase{0.5f, 0, 0.25f, 0.25f, 0.25f, 0.25f},
                                           HsbCase{0.1f, 0.5f, 0.8f, 0.8f, 0.64f, 0.4f},
                                           HsbCase{-1, 2, 2, 1, 0, 0}));

TEST(PackedColor, HsbRoundTrip) {
    for (float h : {0.05f, 0.3f, 0.55f, 0.8f, 0.95f}) {
        float rgb[3], hh, s, b;
        Color_HSBToRGB(h, 0.6f, 0.7f, rgb);
        Color_RGBToHSB(rgb, &hh, &s, &b);
        EXPECT_NEAR(hh, h, 2e-4);
        EXPECT_NEAR(s, 0.6f, 2e-4);
        EXPECT_NEAR(b, 0.7f, 2e-4);
    }
    const float grey[3] = {0.3f, 0.3f, 0.3f};
    float h, s, b;
    Color_RGBToHSB(grey, &h, &s, &b);
    // Grey has no hue: with equal channels the usual formula would divide by zero, so 0 is the
    // expected answer.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(b, 0.3f);
}

TEST(PackedColor, CmykConversions) {
    float rgb[3], cmyk[4];
    Color_CMYKToRGB(0, 0, 0, 1, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    Color_RGBToCMYK(rgb, cmyk);
    EXPECT_EQ(cmyk[3], 1);
    EXPECT_EQ(cmyk[0] + cmyk[1] + cmyk[2], 0);
    // Black is added to each ink and the sum stops at 1: red is 1 - 0.7 = 0.3, green 1 - min(1,
    // 1.1) = 0.
    Color_CMYKToRGB(0.5f, 0.9f, 0, 0.2f, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.3f);
    EXPECT_FLOAT_EQ(rgb[1], 0);
    EXPECT_FLOAT_EQ(rgb[2], 0.8f);
}

TEST(PackedColor, XyzWhiteIsWhite) {
    float rgb[3];
    Color_XYZToRGB(0.9505f, 1, 1.089f, rgb);
    for (float v : rgb) EXPECT_NEAR(v, 1, 2e-3);
    Color_XYZToRGB(-1, -1, -1, rgb);
    for (float v : rgb) EXPECT_EQ(v, 0);
}

}  // namespace
