// setpagesize: the page size every layout divides by.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/device_pixels.h"
#include "graphics/gstate.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class PageSize : public GraphicsKernel {};

TEST_F(PageSize, PositiveSizesAreKept) {
    ASSERT_EQ(RunPS("612 792 setpagesize currentpagesize"), 0);
    EXPECT_EQ(Stack(), "612 792");
}

TEST_F(PageSize, EmptyOrNegativeSizesAreRangeErrors) {
    ASSERT_EQ(RunPS("300 400 setpagesize"), 0);
    for (const char* sizes : {"0 792", "612 0", "-612 792", "612 -1", "0 0"}) {
        PS_ocount = 0;
        EXPECT_EQ(RunPS((std::string(sizes) + " setpagesize").c_str()), PSE_rangecheck) << sizes;
        EXPECT_EQ(PS_ocount, 2) << "the operands stay: " << sizes;
    }
    PS_ocount = 0;
    ASSERT_EQ(RunPS("currentpagesize"), 0);
    EXPECT_EQ(Stack(), "300 400");
}

// The preview follows the page size through its listener: told each size
// that is kept, never one that is refused.
TEST_F(PageSize, TheListenerIsToldEachSizeKept) {
    static std::vector<std::pair<float, float>> told;
    told.clear();
    PageSize_SetListener([](float width, float height) { told.emplace_back(width, height); });
    ASSERT_EQ(RunPS("612 792 setpagesize 595.5 842 setpagesize"), 0);
    EXPECT_EQ(RunPS("0 792 setpagesize"), PSE_rangecheck);
    PageSize_SetListener(nullptr);
    ASSERT_EQ(RunPS("clear 300 400 setpagesize"), 0);
    EXPECT_EQ(told, (std::vector<std::pair<float, float>>{{612, 792}, {595.5f, 842}}));
}

// currentpagedevice tells the page as it is when asked: dvips's prolog
// and figures read the paper from PageSize and the fineness of device
// space from HWResolution. The dictionary is the device's, read-only.
struct PageDeviceCase {
    const char* name;
    float pixels_per_unit;  // the raster page's scale, 0 for none
    bool driver;            // the recording driver current
    const char* program;
    const char* stack;
};

class PageDevice : public GraphicsKernel, public ::testing::WithParamInterface<PageDeviceCase> {
protected:
    void TearDown() override {
        DevicePixels_Reset();
        PS_GState.driver = nullptr;
        GraphicsKernel::TearDown();
    }
};

TEST_P(PageDevice, TellsThePage) {
    const PageDeviceCase& c = GetParam();
    if (c.pixels_per_unit > 0) DevicePixels_Set(c.pixels_per_unit);
    if (c.driver) UseRecorder();
    ASSERT_EQ(RunPS(c.program), 0) << LastErrorName();
    EXPECT_EQ(Stack(), c.stack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDevice,
    ::testing::Values(
        PageDeviceCase{"PageSize", 0, false, "612 792 setpagesize currentpagedevice /PageSize get aload pop",
                       "612 792"},
        PageDeviceCase{"PageSizeFollowsTheLastSize", 0, false,
                       "612 792 setpagesize currentpagedevice /PageSize get 595 842 setpagesize "
                       "currentpagedevice /PageSize get aload pop 3 -1 roll length",
                       "595 842 2"},
        PageDeviceCase{"ResolutionOfDeviceUnits", 0, false, "currentpagedevice /HWResolution get aload pop",
                       "1000 1000"},
        PageDeviceCase{"ResolutionOfTheRasterPage", 0.3f, false, "currentpagedevice /HWResolution get aload pop",
                       "300 300"},
        PageDeviceCase{"TheDriversDevice", 0, true, "currentpagedevice /OutputDevice get", "/Display"},
        PageDeviceCase{"ReadOnly", 0, false,
                       "currentpagedevice wcheck currentpagedevice /PageSize 0 { put } stopped",
                       "false -dict- /PageSize 0 true"}),
    [](const ::testing::TestParamInfo<PageDeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
