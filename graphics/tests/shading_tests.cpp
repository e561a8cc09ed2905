// Shadings: parsing errors of shfill, and every ShadingType painted
// through a driver that keeps the filled pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/bbox_tracker.h"
#include "graphics/shading.h"
#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/shading_canvas.h"
#include "ps/opstack.h"
#include "ps/stream.h"

using namespace gtest_graphics;

namespace {

// Runs short PostScript programs through shfill, or through fill with a shading pattern, then
// checks the error name, the operand stack, the number of painted pieces and the colour found at
// chosen points. The programs reach the engine through RunPS, the engine paints through the driver
// in PS_GState, and that driver records into a canvas which the tests query by user coordinates.
// The canvas is shared state outside the fixture, so SetUp empties it before a test, and a test
// that compares several runs has to empty it in between. Tests that call UseRecorder read a text
// log of driver calls instead. The table of error cases shares this fixture and also demands that
// nothing was painted.
class Shadings : public GraphicsKernel {
protected:
    void SetUp() override {
        // The kernel comes first because the next lines overwrite the driver in the graphics state
        // it prepares.
        GraphicsKernel::SetUp();
        shading_canvas::reset();
        driver = shading_canvas::make_driver();
        PS_GState.driver = &driver;
    }
    // Red channel of the colour painted last at a user point, -1 for none.
    static int red_at(float x, float y) {
        // The gray shadings have equal channels, so red alone stands for the gray level. Black is
        // a valid 0, which is why an unpainted point needs a value outside 0..255.
        const auto c = shading_canvas::colour_at(x, y);
        return c ? Color_Red(*c) : -1;
    }
    // Keeps the whole colour and the "unpainted" state apart, so a test can compare with a packed
    // colour or with std::nullopt.
    static std::optional<PackedColor> at(float x, float y) { return shading_canvas::colour_at(x, y); }
    // Writes the bytes into a file and pushes a file object reading it.
    static void push_file(const char* name, const std::string& bytes) {
        const std::string path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            // Binary mode and an explicit length keep zero bytes, which the mesh data contains.
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        int index = -1;
        // ASSERT_EQ returns from the function it stands in, so this helper has to return void.
        ASSERT_EQ(PS_file(path.c_str(), "r", &index), 0);
        // The file object stays on the operand stack; the program run next must take it off, as
        // the callers do with "/mesh exch def".
        PS_push(PS_fileobject(index));
    }
    // The graphics state holds a pointer to this member, not a copy, so it has to live as long as
    // programs run in the test.
    DeviceDriver driver{};
};

// Without C0 and C1 an exponential function runs from 0 to 1, and with N 1 the output equals the
// input: 0.25 gives gray 0.25. Being a pointer and not a literal, it cannot be pasted into the
// AXIAL and MESH4 macros; it is joined through std::string.
constexpr const char* GRAY_RAMP = "<< /FunctionType 2 /Domain [0 1] /N 1 >>";

struct ShadingErrorCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    const char* program;  // ends in shfill
    const char* error;
};

class ShfillErrors : public Shadings, public ::testing::WithParamInterface<ShadingErrorCase> {};

// A failing shfill must leave its operand where it was. The count is taken before the run, so a
// program has to leave exactly one object, the operand itself; five_functions fits because its def
// consumes what it pushes.
TEST_P(ShfillErrors, RaiseAndKeepTheOperand) {
    const int count = PS_ocount;
    EXPECT_NE(RunPS(GetParam().program), 0);
    EXPECT_EQ(LastErrorName(), GetParam().error);
    EXPECT_EQ(PS_ocount, count + 1);
    // The errors must be found before the first piece is painted.
    EXPECT_EQ(shading_canvas::pieces(), 0);
}

// The argument must be a string literal, since the pieces are joined at compile time. The axis
// runs along x from 0 to 100, so the function's input at a point is x / 100.
#define AXIAL(rest) "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] " rest " >> shfill"
// Supplies the type and a one-component colour space; data, bit sizes and Decode are left to the
// case. One component means Decode needs six numbers: two pairs for x and y and one for gray.
#define MESH4(rest) "<< /ShadingType 4 /ColorSpace /DeviceGray " rest " >> shfill"
// The tint procedure drops four of its five inputs and leaves the first as gray. With five
// components, an array of five functions matches the colour space, so five_functions does not
// simply repeat the length mismatch of function_array_length.
#define FIVE_COLORANTS "[/DeviceN [/a /b /c /d /e] /DeviceGray {pop pop pop pop}]"

// The expected name depends on the kind of mistake: a missing key gives undefined, a wrong object
// type typecheck, a bad size or value rangecheck. In function_outputs_not_c one output meets three
// RGB components. The last two cases open a mesh with a patch that wants an edge of a previous
// one: flag 1 in the array, and in the string the top two bits of c0, binary 11, which is flag 3.
INSTANTIATE_TEST_SUITE_P(
    Table, ShfillErrors,
    ::testing::Values(
        ShadingErrorCase{"not_a_dictionary", "5 shfill", "typecheck"},
        ShadingErrorCase{"no_type", "<< /ColorSpace /DeviceGray >> shfill", "undefined"},
        ShadingErrorCase{"type_not_integer", "<< /ShadingType (2) /ColorSpace /DeviceGray >> shfill", "typecheck"},
        ShadingErrorCase{"type_8", "<< /ShadingType 8 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"no_colour_space", "<< /ShadingType 2 /Coords [0 0 1 0] >> shfill", "undefined"},
        ShadingErrorCase{"bad_colour_space", "<< /ShadingType 2 /ColorSpace /Nothing >> shfill", "undefined"},
        ShadingErrorCase{"background_of_two", AXIAL("/Background [0 1] /Function << /FunctionType 2 /Domain [0 1] /N 1 >>"),
                  "rangecheck"},
        ShadingErrorCase{"no_function", AXIAL(""), "undefined"},
        ShadingErrorCase{"function_type_4", AXIAL("/Function << /FunctionType 4 /Domain [0 1] /Range [0 1] >>"), "rangecheck"},
        ShadingErrorCase{"function_outputs_not_c",
                  "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function "
                  "<< /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"function_array_length",
                  "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function "
                  "[<< /FunctionType 2 /Domain [0 1] /N 1 >>] >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"five_functions",
                  "/f << /FunctionType 2 /Domain [0 1] /N 1 >> def << /ShadingType 2 /ColorSpace " FIVE_COLORANTS
                  " /Coords [0 0 1 0] /Function [f f f f f] >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"function_not_one_out",
                  "<< /ShadingType 2 /ColorSpace [/DeviceN [/a /b] /DeviceGray {pop}] /Coords [0 0 1 0] /Function "
                  "[<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0] /C1 [1 1] >>] >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"two_input_function_for_axial",
                  AXIAL("/Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [1 1] /BitsPerSample 8 "
                        "/DataSource <00> >>"),
                  "rangecheck"},
        ShadingErrorCase{"no_coords", "<< /ShadingType 3 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill",
                  "undefined"},
        ShadingErrorCase{"coords_of_four_for_radial",
                  "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"extend_of_one", AXIAL("/Extend [true] /Function << /FunctionType 2 /Domain [0 1] /N 1 >>"), "rangecheck"},
        ShadingErrorCase{"extend_of_numbers", AXIAL("/Extend [1 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >>"), "typecheck"},
        ShadingErrorCase{"one_input_function_for_type_1",
                  "<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"mesh_without_data", MESH4(""), "undefined"},
        ShadingErrorCase{"mesh_data_of_number", MESH4("/DataSource 5"), "typecheck"},
        ShadingErrorCase{"mesh_bits_per_coordinate_7",
                  MESH4("/DataSource <00> /BitsPerCoordinate 7 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1 0 1]"),
                  "rangecheck"},
        ShadingErrorCase{"mesh_bits_per_flag_1",
                  MESH4("/DataSource <00> /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 1 /Decode [0 1 0 1 0 1]"),
                  "rangecheck"},
        ShadingErrorCase{"mesh_without_decode", MESH4("/DataSource <00> /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"),
                  "undefined"},
        ShadingErrorCase{"mesh_decode_short",
                  MESH4("/DataSource <00> /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1]"),
                  "rangecheck"},
        ShadingErrorCase{"lattice_of_one_column",
                  "<< /ShadingType 5 /ColorSpace /DeviceGray /DataSource [0 0 0] /VerticesPerRow 1 >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"lattice_without_row_length", "<< /ShadingType 5 /ColorSpace /DeviceGray /DataSource [0 0 0] >> shfill",
                  "undefined"},
        ShadingErrorCase{"first_patch_shares_an_edge_array",
                  "<< /ShadingType 6 /ColorSpace /DeviceGray /DataSource [1 0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 0 0] >> shfill",
                  "rangecheck"},
        ShadingErrorCase{"first_patch_shares_an_edge_string",
                  "<< /ShadingType 7 /ColorSpace /DeviceGray /DataSource <c0000000> /BitsPerCoordinate 8 "
                  "/BitsPerComponent 8 /BitsPerFlag 2 /Decode [0 1 0 1 0 1] >> shfill",
                  "rangecheck"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table already checks the error name for this program; here the message that goes with it is
// checked.
TEST_F(Shadings, FunctionArrayOfWrongLengthIsReported) {
    EXPECT_NE(RunPS("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function "
                    "[<< /FunctionType 2 /Domain [0 1] /N 1 >>] >> shfill"),
              0);
    EXPECT_TRUE(MessagesContain("Parse Shading ERROR: invalid size of function array"));
}

// Axial, black to white along x from 0 to 100, clipped to 0..100 x 0..50.
constexpr const char* CLIP_BOX = "newpath 0 0 moveto 100 0 lineto 100 50 lineto 0 50 lineto closepath clip newpath ";

// The bands come from halving the axis until a band is smooth enough, so 32 pieces means five
// rounds of halving.
TEST_F(Shadings, AxialBandsSplitUntilSmooth) {
    ASSERT_EQ(RunPS((std::string(CLIP_BOX) + AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>")).c_str()), 0)
        << LastErrorName();
    // 0.025 smoothness on a ramp of 1: bands of 1/32 differ from their
    // middle by 1/64, the first depth below the smoothness.
    EXPECT_EQ(shading_canvas::pieces(), 32);
    // Starts below every valid red so the first sample passes; from then on the ramp may stay
    // level within a band but must not fall.
    int last = -1;
    for (float x = 0.5f; x < 100; x += 3) {
        const int red = red_at(x, 25);
        ASSERT_GE(red, 0) << x;
        // A band has one flat colour, so it strays from the true ramp by up to half a band, about
        // 4 of 255. The tolerance is a full band, about 8. At x 50.5 the ramp gives 128.8, while
        // the band from 50 to 53.125 has its middle at 131.5.
        EXPECT_NEAR(red, x * 2.55, 255.0 / 32) << x;
        EXPECT_GE(red, last);
        last = red;
    }
}

// No band of a real ramp meets a smoothness of zero, so the depth limit alone ends the halving: 2
// to the power 10 is 1024 bands.
TEST_F(Shadings, AxialSplitsStopAtDepthTen) {
    ASSERT_EQ(RunPS((std::string("0.0 setsmoothness ") + CLIP_BOX +
                     AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>"))
                        .c_str()),
              0);
    EXPECT_EQ(shading_canvas::pieces(), 1024);
}

TEST_F(Shadings, AxialExtendsOnlyWhereAsked) {
    // The clip reaches 50 units past both ends of the axis, so an unpainted point out there means
    // no extension and not a clipped one.
    const std::string clip = "newpath -50 0 moveto 150 0 lineto 150 50 lineto -50 50 lineto closepath clip newpath ";
    ASSERT_EQ(RunPS((clip + AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>")).c_str()), 0);
    EXPECT_EQ(red_at(-20, 25), -1);
    EXPECT_EQ(red_at(120, 25), -1);
    // Without this, pieces of the previous run would still answer red_at. The clip need not be
    // undone: intersecting it with the same box changes nothing.
    shading_canvas::reset();
    ASSERT_EQ(RunPS((clip + AXIAL("/Extend [true false] /Function << /FunctionType 2 /Domain [0 1] /N 1 >>")).c_str()), 0);
    // Black from the start extension, to be told from the -1 of an unpainted point. The second
    // sample, near the clip's corner, shows that the extension reaches across the height too.
    EXPECT_EQ(red_at(-20, 25), 0);
    EXPECT_EQ(red_at(-45, 5), 0);
    EXPECT_EQ(red_at(120, 25), -1);
    shading_canvas::reset();
    ASSERT_EQ(RunPS((clip + AXIAL("/Extend [false true] /Function << /FunctionType 2 /Domain [0 1] /N 1 >>")).c_str()), 0);
    EXPECT_EQ(red_at(120, 25), 255);
    EXPECT_EQ(red_at(-20, 25), -1);
}

// With both ends at one point there is no direction to measure along. Both extensions are asked
// for, so the test also shows that they paint nothing in this case.
TEST_F(Shadings, AxialWithCoincidingEndsPaintsNothing) {
    ASSERT_EQ(RunPS("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [5 5 5 5] /Extend [true true] "
                    "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill"),
              0);
    EXPECT_EQ(shading_canvas::pieces(), 0);
}

// Both arguments must be string literals. The colour runs from pure red to pure blue, so either
// channel tells how far along a point lies, and green must stay 0.
#define RADIAL(coords, extend) \
    "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [" coords "] /Extend [" extend "] " \
    "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0 1] >> >> shfill"

TEST_F(Shadings, RadialRingsAndStartCircle) {
    // Concentric circles of radius 10 and 40: a point at radius r has the input (r - 10) / 30.
    // Radius 25 gives 0.5, hence about 128 in red and blue.
    ASSERT_EQ(RunPS(RADIAL("50 50 10 50 50 40", "true false")), 0) << LastErrorName();
    EXPECT_EQ(at(50, 50), Color_Pack(255, 0, 0));  // inside the start circle: the start colour
    const auto middle = at(50 + 25, 50);           // halfway between the circles
    ASSERT_TRUE(middle);
    EXPECT_NEAR(Color_Red(*middle), 128, 10);
    EXPECT_NEAR(Color_Blue(*middle), 128, 10);
    EXPECT_EQ(Color_Green(*middle), 0);
    // Radius 45 lies outside the end circle, which is not extended here.
    EXPECT_EQ(at(50 + 45, 50), std::nullopt);
    // Radius 39 gives 29/30, so blue is about 246; the bound of 230 leaves room for the width of a
    // ring.
    const auto near_end = at(50, 50 - 39);
    ASSERT_TRUE(near_end);
    EXPECT_GT(Color_Blue(*near_end), 230);
}

// The mirror image of the previous test: the far corner takes the end colour, and the inside of
// the start circle stays bare because the start is not extended.
TEST_F(Shadings, RadialEndExtendCoversTheOutside) {
    ASSERT_EQ(RunPS(RADIAL("50 50 10 50 50 40", "false true")), 0);
    EXPECT_EQ(at(150, 150), Color_Pack(0, 0, 255));
    EXPECT_EQ(at(50, 50), std::nullopt);
}

TEST_F(Shadings, RadialConeCapBeforeTheStart) {
    // Start circle at x 100 radius 10, end circle at x 200 radius 30: the
    // cone's apex lies at x 50, so the cap reaches from there to the start.
    ASSERT_EQ(RunPS(RADIAL("100 100 10 200 100 30", "true false")), 0);
    // On the cone's axis between the apex and the start circle, so the cap gives it the unchanged
    // start colour.
    EXPECT_EQ(at(60, 100), Color_Pack(255, 0, 0));
    // (95, 100) lies on the circle of t = 1/16 (centre 106.25, radius
    // 11.25), which is painted over the start circle.
    const auto on_later_circle = at(95, 100);
    ASSERT_TRUE(on_later_circle);
    // At 1/16 of the way red is 255 * 15/16, about 239.
    EXPECT_NEAR(Color_Red(*on_later_circle), 239, 6);
    // The first point lies beyond the apex, where the radius would be negative. The second is
    // beside the cone, which near x 60 is just about 2 units wide on either side of its axis.
    EXPECT_EQ(at(40, 100), std::nullopt);
    EXPECT_EQ(at(60, 120), std::nullopt);
}

// The first input varies fastest in the sample data, so both rows read 00 ff: gray equals x and
// does not depend on y.
TEST_F(Shadings, FunctionBasedCellsFollowTheFunction) {
    // Gray = bilinear over the unit square, mapped onto 0..100.
    ASSERT_EQ(RunPS("<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [100 0 0 100 0 0] /Function "
                    "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 "
                    "/DataSource <00ff00ff> >> >> shfill"),
              0)
        << LastErrorName();
    for (float x : {5.5f, 30.5f, 62.5f, 95.5f}) EXPECT_NEAR(red_at(x, 50), x * 2.55, 6) << x;
    // Both points lie outside the function's domain once it is mapped, and a function-based
    // shading has no extension.
    EXPECT_EQ(red_at(150, 50), -1);
    EXPECT_EQ(red_at(50, -5), -1);
    // The CTM the matrix changed is given back.
    ASSERT_EQ(RunPS("matrix currentmatrix aload pop"), 0);
    // shfill has consumed its dictionary, so the six matrix numbers are all that is on the stack.
    // The -1 is the default flip of y, and a leftover /Matrix would show as factors of 100.
    EXPECT_EQ(Stack(), "1 0 0 -1 0 0");
}

TEST_F(Shadings, FreeFormTrianglesShareEdges) {
    // Vertices: flag x y gray. The fourth (flag 1) makes a triangle with
    // the second and third; the fifth (flag 2) one with the first and last
    // of that triangle.
    ASSERT_EQ(RunPS("<< /ShadingType 4 /ColorSpace /DeviceGray /DataSource ["
                    "0 0 0 0.5  0 100 0 0.5  0 0 100 0.5  1 100 100 0.5  2 200 100 1 ] >> shfill"),
              0)
        << LastErrorName();
    // Two flat triangles, then the third split toward its white corner.
    EXPECT_GT(shading_canvas::pieces(), 2 + 4);
    // 0.5 * 255 is 127.5, rounded up to 128. The two points lie in the first and second triangle,
    // on either side of their shared diagonal.
    EXPECT_EQ(red_at(10, 10), 128);
    EXPECT_EQ(red_at(90, 90), 128);
    // The third triangle has corners (100, 0), (100, 100) and the white (200, 100). At x 190 the
    // white corner weighs 0.9, so gray is 0.95, about 242.
    EXPECT_GT(red_at(190, 99), 230);
    // Below that triangle's slanted edge, which passes through (150, 50).
    EXPECT_EQ(red_at(150, 10), -1);
}

// Flag 3 stops the reading, so the valid flag 1 vertex behind it must not count; had reading gone
// on, a second triangle would appear.
TEST_F(Shadings, FreeFormFlagAboveTwoEndsTheMesh) {
    ASSERT_EQ(RunPS("<< /ShadingType 4 /ColorSpace /DeviceGray /DataSource ["
                    "0 0 0 0  0 100 0 0  0 0 100 0  3 100 100 0  1 100 100 0 ] >> shfill"),
              0);
    EXPECT_EQ(shading_canvas::pieces(), 1);
}

// A vertex takes four bytes: flag, x, y, gray. With Decode 0..255 a coordinate byte stands for
// itself, so c8 is 200 and the corners are (0, 0), (200, 0) and (0, 200).
TEST_F(Shadings, StringMeshIsDecoded) {
    // 8-bit flags, coordinates decoded to 0..255, 8-bit gray decoded to 0..1.
    ASSERT_EQ(RunPS("<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 8 "
                    "/BitsPerComponent 8 /Decode [0 255 0 255 0 1] "
                    "/DataSource <00 00 00 ff  00 c8 00 ff  00 00 c8 ff> >> shfill"),
              0)
        << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 1);
    EXPECT_EQ(red_at(20, 20), 255);
    // Beyond the long edge, where x + y is 200, though inside the triangle's bounding box.
    EXPECT_EQ(red_at(190, 190), -1);
}

// Seven vertices at three per row make two full rows and one stray vertex. The stray one must
// neither paint nor raise an error.
TEST_F(Shadings, LatticeCoversItsRows) {
    ASSERT_EQ(RunPS("<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 3 /DataSource ["
                    "0 0 0.2  50 0 0.2  100 0 0.2   0 50 0.2  50 50 0.2  100 50 0.2  0 100 0.2 ] >> shfill"),
              0)
        << LastErrorName();
    // Two rows of three vertices: four triangles; the third row ends short.
    EXPECT_EQ(shading_canvas::pieces(), 4);
    // 0.2 * 255 is 51. The samples fall in both cells of the row, on either side of the column at
    // x 50.
    for (float x : {5.0f, 45.0f, 55.0f, 95.0f}) EXPECT_EQ(red_at(x, 25), 51) << x;
    EXPECT_EQ(red_at(50, 75), -1);
}

// A square patch 0..90 whose curves are straight thirds of its edges.
#define SQUARE_PATCH "0 0  0 30 0 60 0 90  30 90 60 90 90 90  90 60 90 30 90 0  60 0 30 0"

TEST_F(Shadings, CoonsPatchIsOneAverageColour) {
    ASSERT_EQ(RunPS("<< /ShadingType 6 /ColorSpace /DeviceGray /DataSource [0 " SQUARE_PATCH " 0 1 0 1 ] >> shfill"),
              0)
        << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 1);
    EXPECT_EQ(red_at(10, 10), 128);
    EXPECT_EQ(red_at(80, 80), 128);
    EXPECT_EQ(red_at(95, 45), -1);
}

// A sharing patch brings eight points and two colours instead of twelve and four. The first patch
// averages 0 0 1 1 to 128. The second inherits the two ones and adds two more, giving 255; taking
// over one wrong corner would pull it down to 191.
TEST_F(Shadings, PatchesShareTheirEdges) {
    // The second patch (flag 2) takes points 6..9 of the first (its side
    // at x 90) and colours 2 and 3 as its first edge, and reaches x 180.
    ASSERT_EQ(RunPS("<< /ShadingType 6 /ColorSpace /DeviceGray /DataSource [0 " SQUARE_PATCH " 0 0 1 1 "
                    "2 120 0 150 0 180 0  180 30 180 60 180 90  150 90 120 90  1 1 ] >> shfill"),
              0)
        << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 2);
    EXPECT_EQ(red_at(45, 45), 128);
    EXPECT_EQ(red_at(135, 45), 255);
}

// A tensor patch has four interior points after the twelve on its edge. If they were not read
// past, their coordinates would be taken for the corner colours and the rest of the array would be
// out of step.
TEST_F(Shadings, TensorPatchSkipsInteriorPoints) {
    ASSERT_EQ(RunPS("<< /ShadingType 7 /ColorSpace /DeviceGray /DataSource [0 " SQUARE_PATCH
                    " 30 30 30 60 60 60 60 30  1 1 1 1 ] >> shfill"),
              0)
        << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 1);
    EXPECT_EQ(red_at(45, 45), 255);
}

TEST_F(Shadings, TrailingFileBytesAreReported) {
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once. The twelve bytes are the triangle of StringMeshIsDecoded; three surplus
    // bytes follow.
    const std::string bytes = std::string("\x00\x00\x00\xff\x00\xc8\x00\xff\x00\x00\xc8\xff", 12) + "xyz";
    push_file("mesh.bin", bytes);
    const std::string program = "/mesh exch def << /ShadingType 4 /ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 8 "
                                "/BitsPerComponent 8 /Decode [0 255 0 255 0 1] /DataSource mesh >> shfill";
    ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 1);
    // The first surplus byte is read as the next flag, which ends the mesh.
    EXPECT_TRUE(MessagesContain("WARNING-Paint_Shadding: skipped trailing bytes: 2"));
}

// Every byte is 1, so the first flag asks for an edge of a patch that does not exist. From an
// array or string this raises rangecheck, as the error table shows; from a file the mesh just
// ends, with success and nothing painted.
TEST_F(Shadings, FileMeshWhoseFirstPatchSharesAnEdgeEndsCleanly) {
    push_file("patch.bin", std::string(40, '\x01'));
    const std::string program = "/mesh exch def << /ShadingType 6 /ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 8 "
                                "/BitsPerComponent 8 /Decode [0 255 0 255 0 1] /DataSource mesh >> shfill";
    ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
    EXPECT_EQ(shading_canvas::pieces(), 0);
}

TEST_F(Shadings, DriverSeesTheShadingThenItsPieces) {
    // A constant axial shading inside a clip box is one band across the
    // box, offered to the driver first and closed with a Shading call
    // without a record; the caller's colour comes back afterwards.
    UseRecorder();
    ASSERT_EQ(RunPS((std::string(CLIP_BOX) +
                     AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0.2] /C1 [0.2] >>"))
                        .c_str()),
              0);
    // Cuts off what was logged before the shading began. In the log y is negated because device y
    // runs down the page, and 0x33 is 51, or 0.2 * 255. The last line is the caller's black set
    // again.
    EXPECT_EQ(RecordingDriver_Text().substr(RecordingDriver_Text().find("Shading record")),
              "Shading record\n"
              "SetColor 0x333333\n"
              "Fill 6 rule 5: m 0 0 l 0 -50 l 100 -50 l 100 0 l 0 0 z\n"
              "Shading none\n"
              "SetColor 0x000000");
}

TEST_F(Shadings, DriverThatPaintsItselfGetsNoEndCall) {
    // Has to follow SetUp, whose reset would clear the answer. An answer of 1 tells the engine
    // that the driver has painted the shading itself.
    shading_canvas::canvas().shading_answer = 1;
    ASSERT_EQ(RunPS(AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>")), 0);
    EXPECT_EQ(shading_canvas::canvas().shading_offers, 1);
    EXPECT_EQ(shading_canvas::canvas().shading_ends, 0);
    EXPECT_EQ(shading_canvas::pieces(), 0);

    // Clears the answer as well as the counters, so the same program now takes the other way: one
    // offer, the engine's own pieces, then the closing call.
    shading_canvas::reset();
    ASSERT_EQ(RunPS(AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>")), 0);
    EXPECT_EQ(shading_canvas::canvas().shading_offers, 1);
    EXPECT_EQ(shading_canvas::canvas().shading_ends, 1);
    EXPECT_GT(shading_canvas::pieces(), 0);
}

// A path of a single moveto encloses no area. The shading is dropped before the driver is even
// offered it.
TEST_F(Shadings, EmptyClipPaintsNothing) {
    ASSERT_EQ(RunPS("newpath 0 0 moveto clip newpath "
                    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function "
                    "<< /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill"),
              0);
    EXPECT_EQ(shading_canvas::canvas().shading_offers, 0);
    EXPECT_EQ(shading_canvas::pieces(), 0);
}

TEST_F(Shadings, TrackersTakeTheClipPath) {
    // Starts the tracker from the empty box, so that what it holds afterwards comes from this run.
    BBox_Set(3, BBOX_EMPTY[0], BBOX_EMPTY[1], BBOX_EMPTY[2], BBOX_EMPTY[3]);
    BBox_Enable(3, 1);
    // The result is kept and checked after the tracker is switched off; asserting here could leave
    // it enabled for later tests.
    const int32_t e = RunPS((std::string(CLIP_BOX) + AXIAL("/Function << /FunctionType 2 /Domain [0 1] /N 1 >>")).c_str());
    BBox_Enable(3, 0);
    ASSERT_EQ(e, 0);
    // The clip box 0..100 x 0..50 in device units (y down the page).
    const float* r = BBox_Trackers.rect[3];
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], -50);
    EXPECT_EQ(r[2], 100);
    EXPECT_EQ(r[3], 0);
}

// shfill sets colours of its own while painting, and the current path must survive it as well. The
// five numbers are the three of currentrgbcolor, then the x and y of currentpoint.
TEST_F(Shadings, GraphicsStateIsGivenBack) {
    ASSERT_EQ(RunPS("0.3 0.4 0.5 setrgbcolor 10 20 moveto "
                    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function "
                    "<< /FunctionType 2 /Domain [0 1] /N 1 >> >> shfill currentrgbcolor currentpoint"),
              0);
    // The point gets a looser tolerance than the colour, having gone to device space and back.
    const std::vector<double> v = StackNumbers();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0], 0.3, 1e-6);
    EXPECT_NEAR(v[2], 0.5, 1e-6);
    EXPECT_NEAR(v[3], 10, 1e-4);
    EXPECT_NEAR(v[4], 20, 1e-4);
}

constexpr const char* PATTERN_PATH = "newpath 10 10 moveto 90 10 lineto 90 90 lineto 10 90 lineto closepath ";

TEST_F(Shadings, ShadingPatternFillsThePath) {
    // The program stops before fill, so the test can note the graphics state and then call PS_fill
    // itself.
    const std::string program =
        std::string("/pat << /PatternType 2 /Implementation gstate /Shading "
                    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function ") +
        GRAY_RAMP + " >> >> def [/Pattern] setcolorspace pat setcolor " + PATTERN_PATH;
    ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
    const PathDescriptor path = PS_GState.path;
    // The descriptor above copies just the pointer to the elements. This second copy holds their
    // values, so a change made in place is noticed too.
    const std::vector<PathElement> elements(path.elements, path.elements + path.count);
    const int depth = PS_Graphics.depth;
    ASSERT_EQ(PS_fill(PATH_CLIP_NONZERO), 0);
    EXPECT_GT(shading_canvas::pieces(), 2);
    // The pattern's axis still runs from 0 to 100 although the path begins at 10, so the middle of
    // the square is the middle of the ramp.
    EXPECT_NEAR(red_at(50.5f, 50), 128, 8);
    // The path, the clip and the gsave depth are as before the fill.
    EXPECT_EQ(PS_GState.path.elements, path.elements);
    ASSERT_EQ(PS_GState.path.count, path.count);
    for (int i = 0; i < path.count; ++i) EXPECT_EQ(PS_GState.path.elements[i].x, elements[i].x);
    // No clip was set before the fill, so any element here would be left over from clipping to the
    // path.
    EXPECT_EQ(PS_GState.clip.count, 0);
    EXPECT_EQ(PS_Graphics.depth, depth);
}

// setcolor takes both dictionaries, and the faults come to light at fill: first a missing
// /Shading, then an /Implementation that is not a gstate.
TEST_F(Shadings, ShadingPatternProblemsAreReported) {
    const std::string no_shading = std::string("[/Pattern] setcolorspace << /PatternType 2 /Implementation gstate >> "
                                               "setcolor ") + PATTERN_PATH + "fill";
    EXPECT_NE(RunPS(no_shading.c_str()), 0);
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    EXPECT_TRUE(MessagesContain("fill ERROR: Missing required keyword in pattern dictionary"));

    const std::string bad_implementation =
        std::string("[/Pattern] setcolorspace << /PatternType 2 /Implementation 5 /Shading "
                    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function ") +
        GRAY_RAMP + " >> >> setcolor " + PATTERN_PATH + "fill";
    EXPECT_NE(RunPS(bad_implementation.c_str()), 0);
    EXPECT_TRUE(MessagesContain("fill ERROR: Bad object type in pattern dictionary"));
    // The canvas is not emptied between the two programs, so this covers both.
    EXPECT_EQ(shading_canvas::pieces(), 0);
}

}  // namespace
