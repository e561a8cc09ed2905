// setpagesize: the page size every layout divides by.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

}  // namespace
