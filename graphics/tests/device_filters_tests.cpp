// The graphics family's decode filters refuse what they cannot read, and
// .addactiverectangle consumes its corners when no page renderer collects.
#include <gtest/gtest.h>

#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class DeviceOperators : public GraphicsKernel {};

TEST_F(DeviceOperators, DecodeFiltersCheckSourceAndParameters) {
    struct Case {
        const char* program;
        int32_t error;
    };
    // Wrong types give typecheck; Columns 0 has the right type but an unusable value, hence
    // limitcheck.
    for (const Case& c : {Case{"5 /DCTDecode filter", PSE_typecheck},
                          Case{"() << /K (x) >> /CCITTFaxDecode filter", PSE_typecheck},
                          Case{"() << /BlackIs1 1 >> /CCITTFaxDecode filter", PSE_typecheck},
                          Case{"() << /Columns 0 >> /CCITTFaxDecode filter", PSE_limitcheck}}) {
        // A failed run can leave its operands behind, so each case starts from an empty stack.
        PS_ocount = 0;
        EXPECT_EQ(RunPS(c.program), c.error) << c.program;
    }
    PS_ocount = 0;
    // An empty source is accepted when the filter is created; type then replaces the file with its
    // type name.
    ASSERT_EQ(RunPS("() << /Columns 8 >> /CCITTFaxDecode filter type"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "filetype");
}

TEST_F(DeviceOperators, ActiveRectangleConsumesItsCorners) {
    UseRecorder();
    PS_ocount = 0;
    ASSERT_EQ(RunPS("1 2 3 4.5 .addactiverectangle"), 0);
    EXPECT_EQ(PS_ocount, 0);
    EXPECT_EQ(RunPS("1 2 (3) 4 .addactiverectangle"), PSE_typecheck);
    // On error all four operands stay in place, even the 4 above the offending string, so an error
    // handler can still see them.
    EXPECT_EQ(PS_ocount, 4);
}

}  // namespace
