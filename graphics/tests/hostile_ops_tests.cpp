// Random operand soup for every graphics operator: whatever the operands,
// the operators raise an error or do their work, and never crash, hang or
// corrupt memory (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "graphics/graphics_family.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class HostileOperands : public GraphicsKernel {};

const char* const OPERANDS[] = {
    "0", "1", "-1", "2", "3", "32", "-7", "0.5", "1e30", "-1e30", "1e-30", "360", "-720", "100000",
    "/DeviceRGB", "/DeviceGray", "/DeviceCMYK", "/Pattern", "/Indexed", "/Separation", "/Foo", "(abc)", "()",
    "true", "false", "null", "{}", "{pop}", "{1 exch sub}", "{dup dup}", "{pop 0 0 0}", "{nosuchname}",
    "[]", "[1 2]", "[0 0 0 0 0 0]", "[1 0 0 1 0 0]", "[2 0 0 2 5 5]", "[1 (s) 0]", "matrix", "gstate",
    "[/Indexed /DeviceRGB 1 <ff0000 00ff00>]", "[/Separation /S /DeviceRGB {dup dup}]",
    "[/DeviceN [/A /B] /DeviceGray {pop}]", "[/Pattern /DeviceRGB]",
    "[/CIEBasedABC << /WhitePoint [1 1 1] >>]", "<< /PatternType 1 /PaintType 2 >>", "<< /PatternType 2 >>",
};

TEST_F(HostileOperands, NoOperatorCrashesOnAnyOperands) {
    UseRecorder();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> operand(0, static_cast<int>(std::size(OPERANDS)) - 1);
    std::uniform_int_distribution<int> op(0, PSGRAPH_OPERATORS - 1);
    std::uniform_int_distribution<int> count(0, 6);
    int succeeded = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string program;
        for (int call = 0; call < 3; ++call) {
            const int n = count(random);
            for (int i = 0; i < n; ++i) program += std::string(OPERANDS[operand(random)]) + " ";
            const char* name = PSGraph_OpNames[op(random)].name;
            if (name[0] != '/') program += std::string(name) + " ";  // not the filters
        }
        succeeded += RunPS(program.c_str()) == 0;
        PS_ocount = 0;
        if (round % 50 == 0) {
            // Now and then start again, as a new page would, with or without
            // a driver.
            PS_GState.driver = round % 100 == 0 ? nullptr : &recorder;
            PS_initgraphics();
            PS_initclip();
            PS_Graphics.charpath_depth = 0;
        }
        RecordingDriver_Clear();
    }
    PS_initgraphics();
    EXPECT_GT(succeeded, 500);  // the soup reaches the operators' work, not only their checks
}

}  // namespace
