// Where the messages window opens on displays of several sizes, with and
// without a saved geometry.
#include "apps/messages/frame_geometry.h"

#include <gtest/gtest.h>
#include <ostream>

namespace messages {

// Googletest looks PrintTo up in the namespace of its argument's type, so this one stands outside
// the unnamed namespace. A failed comparison then prints a box as "10,600 1024x200".
void PrintTo(const Box& b, std::ostream* os) { *os << b.x << "," << b.y << " " << b.width << "x" << b.height; }

namespace {

struct GeometryCase {
    const char* name;
    Box work_area, screen;
    SavedGeometry saved;
    Box expected;
    // Without this, googletest would print the parameter as raw bytes.
    friend void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }
};

class FrameGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FrameGeometryTest, OpensOnTheScreen) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(frame_geometry(c.work_area, c.screen, c.saved), c.expected);
}

// The boxes are x, y, width, height. With nothing saved the window ends at the bottom of the work
// area: 600 + 200 = 800, 320 + 160 = 480, and under the top panel 850 + 200 = 30 + 1020. Saved
// boxes keep a width of at least 600 and a height of at least 200, and one past an edge is
// shifted: 500 + 300 = 800, 580 + 700 = 1280. The second display's box ends at 2200, outside the
// work area but within the 2560 wide screen, so it stays.
INSTANTIATE_TEST_SUITE_P(
    Displays, FrameGeometryTest,
    ::testing::Values(
        GeometryCase{"Tall800StripAtTheBottom", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {}, {10, 600, 1024, 200}},
        GeometryCase{"Short480ThirdOfTheHeight", {0, 0, 640, 480}, {0, 0, 640, 480}, {}, {0, 320, 640, 160}},
        GeometryCase{"WorkAreaBelowATopPanel", {0, 30, 1920, 1020}, {0, 0, 1920, 1080}, {}, {10, 850, 1024, 200}},
        GeometryCase{"SavedKept", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {50, 60, 700, 300}, {50, 60, 700, 300}},
        GeometryCase{"SavedNarrowWidened", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {50, 60, 300, 300},
                     {50, 60, 600, 300}},
        GeometryCase{"SavedLowHeightRaised", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {50, 60, 700, 50},
                     {50, 60, 700, 200}},
        GeometryCase{"SavedBelowTheScreenMovedUp", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {50, 700, 700, 300},
                     {50, 500, 700, 300}},
        GeometryCase{"SavedPastTheRightEdgeMovedLeft", {0, 0, 1280, 800}, {0, 0, 1280, 800},
                     {1000, 60, 700, 300}, {580, 60, 700, 300}},
        GeometryCase{"SavedLeftOfTheScreenMovedOn", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {-40, -9, 700, 300},
                     {0, 0, 700, 300}},
        GeometryCase{"SavedLargerThanTheScreenCut", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {0, 0, 3000, 2000},
                     {0, 0, 1280, 800}},
        GeometryCase{"SecondDisplayStaysReachable", {0, 0, 1280, 800}, {0, 0, 2560, 800}, {1500, 100, 700, 300},
                     {1500, 100, 700, 300}},
        GeometryCase{"PartlySavedTakesDefaultsForTheRest", {0, 0, 1280, 800}, {0, 0, 1280, 800},
                     {std::nullopt, std::nullopt, 900, std::nullopt}, {10, 600, 900, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace messages
