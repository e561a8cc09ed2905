// Map modes, origins and extents, world transforms and the rounding of
// LPtoDP / DPtoLP, which hit-testing depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {
namespace {

// Sets map modes, origins, extents and world transforms on small images and checks the
// whole-number points that LPtoDP and DPtoLP return; nothing is drawn. The page map takes logical
// minus window origin, times viewport extent over window extent, plus viewport origin, and rounds
// to the nearest integer; a world transform is applied before it. Rows of the first table become
// separate parameterised tests, while the later tests cover inversion, refusals and state that one
// call leaves for the next.
struct MappingCase {
    const char* name;
    int dpi;
    int map_mode;
    Point window_org, viewport_org;
    Size window_ext, viewport_ext;  // {0, 0}: not set
    Point logical;
    Point device;
};

// At 96 dpi, 5 units are 0.48 pixel and give 0, while 6 are 0.576 and give 1. At 100 dpi, 5 and -5
// are exactly 0.5 and -0.5 and give 1 and 0, so ties go up, not away from zero. "text origins" is
// 0 - 3 + 10 = 7 and 0 - 4 + 20 = 16. MM_ISOTROPIC uses the smaller scale for both axes: of 400 /
// 100 and 200 / 100 it takes 2, so 100 becomes 200.
const MappingCase kMappingCases[] = {
    {"text identity", 96, MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {17, -4}, {17, -4}},
    {"text origins", 96, MM_TEXT, {3, 4}, {10, 20}, {0, 0}, {0, 0}, {0, 0}, {7, 16}},
    {"text ignores extents", 96, MM_TEXT, {0, 0}, {0, 0}, {5, 5}, {9, 9}, {2, 3}, {2, 3}},
    {"hienglish one inch", 96, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1000, 1000}, {96, -96}},
    {"hienglish ignores extents", 96, MM_HIENGLISH, {0, 0}, {0, 0}, {1, 1}, {50, 50}, {1000, 1000}, {96, -96}},
    {"hienglish below half", 96, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, -5}, {0, 0}},
    {"hienglish above half", 96, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, -6}, {1, 1}},
    {"hienglish negative above half", 96, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-6, 6}, {-1, -1}},
    {"half rounds up", 100, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, -15}, {1, 2}},
    {"negative half rounds up", 100, MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-5, 15}, {0, -1}},
    {"hienglish viewport origin", 300, MM_HIENGLISH, {0, 0}, {40, 50}, {0, 0}, {0, 0}, {1000, -2000}, {340, 650}},
    // A4 page as the display set-up maps it: 1/1000 inch, y up, page corner at the origin.
    {"anisotropic page corner", 96, MM_ANISOTROPIC, {0, 0}, {12, 34}, {8263, -11694}, {793, 1123}, {8263, -11694}, {805, 1157}},
    {"anisotropic page middle", 96, MM_ANISOTROPIC, {0, 0}, {0, 0}, {8263, -11694}, {793, 1123}, {4131, -5847}, {396, 562}},
    {"anisotropic window origin", 96, MM_ANISOTROPIC, {100, 200}, {0, 0}, {10, 10}, {20, 30}, {110, 210}, {20, 30}},
    {"isotropic shrinks x", 96, MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {400, 200}, {100, 100}, {200, 200}},
    {"isotropic shrinks y keeping sign", 96, MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {100, -400}, {50, 50}, {50, -50}},
    // The left-right mirror of a page bitmap 640 pixels wide.
    {"isotropic mirror", 96, MM_ISOTROPIC, {0, 0}, {640, 1}, {1, 1}, {-1, 1}, {10, 5}, {630, 6}},
};

// GoogleTest finds this by argument type and prints the name instead of the bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class MappingTable : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTable, LogicalToDeviceRoundsToNearest) {
    const MappingCase& c = GetParam();
    auto dc = DeviceContext::create_image(16, 16, c.dpi);
    // The mode comes first because a fixed mode brings its own extents. The window extent precedes
    // the viewport extent, the order MM_ISOTROPIC needs to fit its scale.
    SetMapMode(*dc, c.map_mode);
    SetWindowOrgEx(*dc, c.window_org.x, c.window_org.y);
    SetViewportOrgEx(*dc, c.viewport_org.x, c.viewport_org.y);
    // Zero stands for "not set" here and cannot be passed on, since the call refuses it.
    if (c.window_ext.cx) {
        EXPECT_TRUE(SetWindowExtEx(*dc, c.window_ext.cx, c.window_ext.cy));
    }
    if (c.viewport_ext.cx) {
        EXPECT_TRUE(SetViewportExtEx(*dc, c.viewport_ext.cx, c.viewport_ext.cy));
    }
    Point p = c.logical;
    ASSERT_TRUE(LPtoDP(*dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
}

INSTANTIATE_TEST_SUITE_P(Modes, MappingTable, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "text
                             // origins" becomes "text_origins". Names in the table must stay
                             // distinct after this change.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Mapping, DeviceToLogicalRoundsAndInverts) {
    auto dc = DeviceContext::create_image(16, 16, 96);
    SetMapMode(*dc, MM_HIENGLISH);
    Point pts[] = {{96, -96}, {1, 0}, {0, 1}, {-1, 0}};
    ASSERT_TRUE(DPtoLP(*dc, pts, 4));
    EXPECT_EQ(pts[0].x, 1000);
    EXPECT_EQ(pts[0].y, 1000);
    EXPECT_EQ(pts[1].x, 10);  // 10.42
    // Device y points down and logical y up, so one pixel down is -10.42 units and rounds to -10.
    EXPECT_EQ(pts[2].y, -10);
    EXPECT_EQ(pts[3].x, -10);
    // Every device pixel survives a trip through logical units.
    for (int x = -50; x <= 50; x += 7) {
        // One pixel is about 10.42 units, so rounding to whole units loses at most 0.048 pixel and
        // the way back rounds to the same pixel. For example, -50 becomes -521, which maps to
        // -50.016.
        Point p{x, -x};
        ASSERT_TRUE(DPtoLP(*dc, &p, 1));
        ASSERT_TRUE(LPtoDP(*dc, &p, 1));
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, -x);
    }
}

TEST(Mapping, ZeroExtentsAreRefused) {
    auto dc = DeviceContext::create_image(16, 16);
    SetMapMode(*dc, MM_ANISOTROPIC);
    // One zero axis is enough for a refusal, even when the other is valid.
    EXPECT_FALSE(SetWindowExtEx(*dc, 0, 5));
    EXPECT_FALSE(SetViewportExtEx(*dc, 5, 0));
    Point p{3, 3};
    ASSERT_TRUE(LPtoDP(*dc, &p, 1));
    // The refused calls left the one-to-one extents in place, so 3 stays 3.
    EXPECT_EQ(p.x, 3);
}

TEST(Mapping, FreeModeKeepsExtentsOfTheFixedModeBeforeIt) {
    auto dc = DeviceContext::create_image(16, 16, 96);
    SetMapMode(*dc, MM_HIENGLISH);
    // SetMapMode returns the mode it replaces.
    EXPECT_EQ(SetMapMode(*dc, MM_ANISOTROPIC), MM_HIENGLISH);
    Point p{1000, 1000};
    LPtoDP(*dc, &p, 1);
    // Until new extents are set, MM_ANISOTROPIC goes on with those of MM_HIENGLISH, so one inch is
    // still 96 pixels with y up.
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, -96);
}

// The device point is the result of the world transform alone; the test multiplies it by the page
// scale.
struct WorldCase {
    const char* name;
    XForm world;
    Point logical;
    Point device;
};

// The fields are m11, m12, m21, m22, dx, dy, with x' = m11 x + m21 y + dx and y' = m12 x + m22 y +
// dy. In the first row, 2 * 10 + 10 = 30 and 0.5 * 10 + 20 = 25.
const WorldCase kWorldCases[] = {
    {"scale and shift", {2, 0, 0, 0.5, 10, 20}, {10, 10}, {30, 25}},
    {"quarter turn", {0, 1, -1, 0, 0, 0}, {10, 0}, {0, 10}},
    {"shear", {1, 0, 1, 1, 0, 0}, {0, 10}, {10, 10}},
};

TEST(Mapping, WorldTransformAppliesBeforeThePageMap) {
    for (const WorldCase& c : kWorldCases) {
        SCOPED_TRACE(c.name);
        auto dc = DeviceContext::create_image(16, 16, 96);
        SetMapMode(*dc, MM_ANISOTROPIC);
        SetViewportExtEx(*dc, 3, 3);  // page map scales by 3 after the world map
        SetGraphicsMode(*dc, GM_ADVANCED);
        ASSERT_TRUE(SetWorldTransform(*dc, c.world));
        Point p = c.logical;
        LPtoDP(*dc, &p, 1);
        // The factor also covers the shift, which proves the order: the first case gives 3 * 30 =
        // 90, whereas scaling by the page map first would give 2 * 30 + 10 = 70.
        EXPECT_EQ(p.x, 3 * c.device.x);
        EXPECT_EQ(p.y, 3 * c.device.y);
    }
}

TEST(Mapping, WorldTransformRefusals) {
    auto dc = DeviceContext::create_image(16, 16);
    XForm stretch{2, 0, 0, 0.5, 0, 0};
    EXPECT_FALSE(SetWorldTransform(*dc, stretch)) << "GM_COMPATIBLE has no world transform";
    EXPECT_EQ(SetGraphicsMode(*dc, GM_ADVANCED), GM_COMPATIBLE);
    // The determinant is 1 * 4 - 2 * 2 = 0, so the transform has no inverse.
    EXPECT_FALSE(SetWorldTransform(*dc, XForm{1, 2, 2, 4, 0, 0})) << "singular";
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SetWorldTransform(*dc, XForm{nan, 0, 0, 1, 0, 0}));

    // The mode and matrix are valid here, so the refusal comes from the switch alone. It must be
    // cleared again before the successful call below.
    dc->test_switches.refuse_world_transform = true;
    EXPECT_FALSE(SetWorldTransform(*dc, stretch)) << "test switch";
    dc->test_switches.refuse_world_transform = false;

    ASSERT_TRUE(SetWorldTransform(*dc, stretch));
    // The return value 0 means failure; the mode can be left only once the world transform is the
    // identity again.
    EXPECT_EQ(SetGraphicsMode(*dc, GM_COMPATIBLE), 0) << "world transform still set";
    ASSERT_TRUE(ModifyWorldTransform(*dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(*dc, GM_COMPATIBLE), GM_ADVANCED);
    // Back in GM_COMPATIBLE, even a reset to the identity is refused.
    EXPECT_FALSE(ModifyWorldTransform(*dc, nullptr, MWT_IDENTITY));
}

TEST(Mapping, DeviceCapsReportSizeAndResolution) {
    auto dc = DeviceContext::create_image(300, 200, 150);
    EXPECT_EQ(GetDeviceCaps(*dc, HORZRES), 300);
    EXPECT_EQ(GetDeviceCaps(*dc, VERTRES), 200);
    // The single resolution given at creation is reported for both axes.
    EXPECT_EQ(GetDeviceCaps(*dc, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(*dc, LOGPIXELSY), 150);
}

}  // namespace
}  // namespace pellix::gdi
