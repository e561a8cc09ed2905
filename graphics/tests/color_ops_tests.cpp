/*
 * Runs short PostScript programs through the colour operators and checks what comes out: the
 * packed colour sent to the driver, the operand stack or the error name. The shared fixture
 * installs a recording driver, whose log is searched for the newest colour. One table holds
 * programs that succeed, another those that must fail and leave the colour space unchanged. The
 * single tests also look into the graphics state, the messages and the CIE stages.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class ColorOps : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        UseRecorder();
    }
    std::string last_color() const {
        // Searches from the newest entry back, so colours of earlier runs don't count. rfind at
        // position 0 tests for a prefix, and 9 is the length of that prefix with its space.
        for (auto it = RecordingDriver_Log().rbegin(); it != RecordingDriver_Log().rend(); ++it)
            if (it->rfind("SetColor ", 0) == 0) return it->substr(9);
        return "";
    }
};

struct ColorCase {
    const char* name;
    const char* program;
    // Red is the lowest byte: 1 0.5 0 gives blue 00, green 80, red ff, written 0x0080ff.
    const char* packed;  // the last colour sent to the driver
    const char* stack;
};

class ColorTable : public ColorOps, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorTable, SendsThePackedColour) {
    const ColorCase& c = GetParam();
    ASSERT_EQ(RunPS(c.program), 0) << LastErrorName();
    EXPECT_EQ(last_color(), c.packed);
    EXPECT_EQ(Stack(), c.stack);
}

// Clamping applies to what is sent, not to what is stored: after 1.5 setgray, currentgray gives 1
// but currentcolor still 1.5. Transfer functions run before packing, so 1 0.5 0 inverted becomes 0
// 0.5 1, or 0xff8000. In the devicen case {0} adds a third value to 0.2 and 0.4: red 33, green 66,
// blue 00.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorTable,
    ::testing::Values(
        ColorCase{"rgb", "1 0.5 0 setrgbcolor", "0x0080ff", ""},
        ColorCase{"gray_clamped", "1.5 setgray currentgray currentcolor", "0xffffff", "1 1.5"},
        ColorCase{"hsb_red", "0 1 1 sethsbcolor currentrgbcolor", "0x0000ff", "1 0 0"},
        ColorCase{"hsb_grey", "0.7 0 0.5 sethsbcolor currenthsbcolor", "0x808080", "0 0 0.5"},
        ColorCase{"cmyk_black", "0 0 0 1 setcmykcolor currentcmykcolor", "0x000000", "0 0 0 1"},
        ColorCase{"transfer_inverts", "{1 exch sub} settransfer 1 0.5 0 setrgbcolor", "0xff8000", ""},
        ColorCase{"transfer_clamped", "{pop 1.2} settransfer 0 setgray", "0xffffff", ""},
        ColorCase{"transfer_error_keeps_value", "{nosuchname} settransfer 1 setgray", "0xffffff", ""},
        ColorCase{"indexed_last_entry", "[/Indexed /DeviceRGB 1 <ff0000 00ff00>] setcolorspace 1 setcolor currentcolor",
                  "0x00ff00", "1"},
        ColorCase{"indexed_clamps_index", "[/Indexed /DeviceRGB 1 <ff0000 00ff00>] setcolorspace 7.5 setcolor",
                  "0x00ff00", ""},
        ColorCase{"indexed_procedure", "[/Indexed /DeviceGray 3 {3 div}] setcolorspace 3 setcolor", "0xffffff", ""},
        ColorCase{"separation", "[/Separation (Spot) /DeviceRGB {dup 0}] setcolorspace 0.5 setcolor", "0x008080", ""},
        ColorCase{"separation_wrong_count", "[/Separation /Spot /DeviceCMYK {pop 0 0 0}] setcolorspace 0.5 setcolor",
                  "0xffffff", ""},
        ColorCase{"devicen", "[/DeviceN [/A /B] /DeviceRGB {0}] setcolorspace 0.2 0.4 setcolor", "0x006633", ""},
        ColorCase{"initial_cmyk", "1 setgray /DeviceCMYK setcolorspace currentcolor", "0x000000", "0 0 0 1"},
        ColorCase{"initial_separation", "[/Separation /S /DeviceRGB {dup dup}] setcolorspace currentcolor",
                  "0xffffff", "1"},
        ColorCase{"name_space_reads_back", "/DeviceRGB setcolorspace currentcolorspace", "0x000000", "[array]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpaceError {
    const char* name;
    const char* program;
    const char* error;
};

class SpaceErrors : public ColorOps, public ::testing::WithParamInterface<SpaceError> {};

TEST_P(SpaceErrors, AreRaised) {
    const SpaceError& c = GetParam();
    EXPECT_NE(RunPS(c.program), 0);
    EXPECT_EQ(LastErrorName(), c.error);
    EXPECT_EQ(PS_GState.color_space.family[0], CS_DEVICEGRAY);  // the space is unchanged
}

std::string devicen_names(int n) {
    std::string program = "[/DeviceN [";
    for (int i = 0; i < n; ++i) program += " /N";
    return program + "] /DeviceGray {pop}] setcolorspace";
}

// Wraps from the inside out, so depth 1 gives [/Separation /S /DeviceGray {}]. The gray leaf takes
// a level of its own: depth 3 needs four levels, depth 4 needs five.
std::string nested_separations(int depth) {
    std::string space = "/DeviceGray";
    for (int i = 0; i < depth; ++i) space = "[/Separation /S " + space + " {}]";
    return space + " setcolorspace";
}

// SpaceError keeps bare pointers, so these strings need static lifetime; c_str() on a temporary
// would dangle before the tests run.
const std::string thirty_three_names = devicen_names(33);
const std::string five_separations = nested_separations(5);
const std::string four_separations = nested_separations(4);

// Some sizes sit just past a limit. In short_lookup a highest index of 1 over RGB needs 2 * 3 = 6
// bytes and the string has 3. With four separations it is the gray leaf that no longer fits.
INSTANTIATE_TEST_SUITE_P(
    Table, SpaceErrors,
    ::testing::Values(
        SpaceError{"devicen_33_names", thirty_three_names.c_str(), "limitcheck"},
        SpaceError{"separation_five_deep", five_separations.c_str(), "limitcheck"},
        SpaceError{"separation_four_deep_leaf_too_deep", four_separations.c_str(), "limitcheck"},
        SpaceError{"indexed_under_indexed", "[/Indexed [/Indexed /DeviceRGB 0 <000000>] 0 <00>] setcolorspace",
                   "undefined"},
        SpaceError{"short_lookup", "[/Indexed /DeviceRGB 1 <ff0000>] setcolorspace", "rangecheck"},
        SpaceError{"unknown_name", "/Foo setcolorspace", "undefined"},
        SpaceError{"empty_array", "[] setcolorspace", "rangecheck"},
        SpaceError{"integer", "5 setcolorspace", "typecheck"},
        SpaceError{"pattern_not_at_top", "[/Indexed /Pattern 0 <>] setcolorspace", "undefined"},
        SpaceError{"cie_without_whitepoint", "[/CIEBasedABC << >>] setcolorspace", "undefined"},
        SpaceError{"cie_short_range", "[/CIEBasedA << /WhitePoint [1 1 1] /RangeA [0] >>] setcolorspace",
                   "rangecheck"},
        SpaceError{"smoothness_integer", "1 setsmoothness", "typecheck"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorOps, ThreeSeparationsOverGrayFitTheRecord) {
    ASSERT_EQ(RunPS(nested_separations(3).c_str()), 0) << LastErrorName();
    EXPECT_EQ(PS_GState.color_space.family[3], CS_DEVICEGRAY);
}

TEST_F(ColorOps, WrongComponentCountIsReportedNotRaised) {
    // The transform takes its input and leaves three values for four components.
    ASSERT_EQ(RunPS("[/Separation /Spot /DeviceCMYK {pop 0 0 0}] setcolorspace 0.5 setcolor"), 0);
    EXPECT_TRUE(MessagesContain("ERROR: invalid number of components in Separation Transform"));
    EXPECT_EQ(Stack(), "");
}

TEST_F(ColorOps, CieSpacesResolveThroughTheirStages) {
    // MatrixLMN lists what L adds to X, Y and Z, then M, then N. For 1 1 1, X is 0.4124 + 0.3576 +
    // 0.1805 = 0.9505; Y and Z likewise reach the white point, hence white.
    ASSERT_EQ(RunPS("[/CIEBasedABC << /WhitePoint [0.9505 1 1.089] /MatrixLMN [0.4124 0.2126 0.0193 0.3576 "
                    "0.7152 0.1192 0.1805 0.0722 0.9505] >>] setcolorspace 1 1 1 setcolor"),
              0)
        << LastErrorName();
    EXPECT_EQ(last_color(), "0xffffff");
    ASSERT_EQ(RunPS("[/CIEBasedA << /WhitePoint [1 1 1] /DecodeA {2 mul} /MatrixA [0.5 0.5 0.5] >>] "
                    "setcolorspace 0.25 setcolor"),
              0);
    // DecodeA doubles a before MatrixA halves it again: XYZ 0.25 each.
    const int red = std::stoi(last_color().substr(6, 2), nullptr, 16);
    // Red is packed lowest, so its hex digits come last, at positions 6 and 7. By the sRGB
    // formulas, XYZ of 0.25 each gives linear red near 0.301, encoded as about 0.585, or 149 of
    // 255.
    EXPECT_EQ(red, 0x95);
}

TEST_F(ColorOps, CieDefWithAnEmptyRangeDoesNotDivideByZero) {
    ASSERT_EQ(RunPS("[/CIEBasedDEF << /WhitePoint [1 1 1] /RangeHIJ [0 0 0 1 0 1] "
                    "/Table [2 2 2 [<000000 000000 000000 ffffff> <ffffff ffffff ffffff ffffff>]] >>] "
                    "setcolorspace 0.2 1 1 setcolor"),
              0)
        << LastErrorName();
    // h is 0 for the empty range: the entry at (0, 1, 1), white in ABC.
    EXPECT_EQ(last_color(), "0xf4f9ff");
    // The component is kept as entered, although the lookup used 0.
    EXPECT_EQ(PS_GState.color_space.values[0], 0.2f);
}

TEST_F(ColorOps, CieDefTableChangedAfterParsingIsNotReadPastItsEnd) {
    ASSERT_EQ(RunPS("[/CIEBasedDEF << /WhitePoint [1 1 1] "
                    "/Table [2 2 2 [<000000 000000 000000 ffffff> <ffffff ffffff ffffff ffffff>]] >>] "
                    "setcolorspace"),
              0);
    // As "put" would: the second plane becomes a one-byte string.
    PSObject& planes = PS_GState.color_space.Table.value.array[3];
    // Only the length changes; the white bytes stay in memory. The entry for 1 1 1 is bytes 9 to
    // 11 of this plane, so a lookup that ignored the length would give white, not black.
    planes.value.array[1].length = 1;
    ASSERT_EQ(RunPS("1 1 1 setcolor"), 0);
    EXPECT_EQ(last_color(), "0x000000");
}

TEST_F(ColorOps, PatternColourTakesTheDictionary) {
    ASSERT_EQ(RunPS("/Pattern setcolorspace << /PatternType 1 /PaintType 1 >> setcolor currentcolor"), 0);
    EXPECT_EQ(Stack(), "-dict-");
    EXPECT_EQ(RunPS("clear << /PaintType 1 >> setcolor"), PSE_undefined);
    EXPECT_EQ(RunPS("clear << /PatternType 3 >> setcolor"), PSE_rangecheck);
    // PaintType 2 takes its colour from an underlying space, which [/Pattern] doesn't name.
    EXPECT_EQ(RunPS("clear [/Pattern] setcolorspace << /PatternType 1 /PaintType 2 >> setcolor"), PSE_rangecheck);
}

TEST_F(ColorOps, TransferSlotsReadBack) {
    // currenttransfer returns the fourth procedure, so 4 comes first. currentcolortransfer pushes
    // all four: exec runs the top one for another 4, then exch brings up {3}, leaving {1} and {2}
    // unrun beneath.
    ASSERT_EQ(RunPS("{1} {2} {3} {4} setcolortransfer currenttransfer exec currentcolortransfer exec exch exec"), 0);
    EXPECT_EQ(Stack(), "4 {proc} {proc} 4 3");
    EXPECT_EQ(RunPS("clear 5 settransfer"), PSE_typecheck);
}

TEST_F(ColorOps, HalftoneAndRenderingAreKept) {
    ASSERT_EQ(RunPS("currenthalftone sethalftone << /A 1 >> setcolorrendering currentcolorrendering"), 0);
    EXPECT_EQ(Stack(), "-dict-");
    // 2.0 is above the range and reads back as 1. It is written as a real because an integer
    // raises typecheck.
    ASSERT_EQ(RunPS("clear 0.5 setsmoothness currentsmoothness 2.0 setsmoothness currentsmoothness"), 0);
    EXPECT_EQ(Stack(), "0.5 1");
}

}  // namespace
