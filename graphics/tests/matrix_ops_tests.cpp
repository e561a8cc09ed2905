/*
 * Runs short PostScript programs through the interpreter and checks what the matrix operators
 * leave on the operand stack, in the CTM or in their array operands. RunPS gives back the error
 * code, with 0 for success, while Stack and array_at turn the results into text to compare. The
 * stack and the graphics state carry over from one RunPS to the next within a test, hence the
 * leading clear and initmatrix in many programs. The PixelGrid tests also set a pixel scale, which
 * changes the units that programs see but not those the CTM is held in.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/device_pixels.h"
#include "graphics/bbox_tracker.h"
#include "graphics/gstate.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class MatrixOps : public GraphicsKernel {
protected:
    // The elements of the array at the given stack position, as text.
    static std::string array_at(int index) {
        // Index 0 is the bottom of the stack, so after two arrays are pushed the second one is at
        // 1.
        const PSObject& a = PS_ostack[index];
        std::string out;
        for (uint32_t i = 0; i < a.length; ++i) {
            const PSObject& e = a.value.array[i];
            char text[32];
            // Adding 0.0 turns a negative zero into a plain one, so that a result such as -0/2
            // prints as "0" and not "-0".
            if (PS_typeof(e) == PS_REAL)
                std::snprintf(text, sizeof text, "%g", static_cast<double>(e.value.real) + 0.0);
            else if (PS_typeof(e) == PS_INTEGER)
                std::snprintf(text, sizeof text, "%d", e.value.integer);
            else
                std::snprintf(text, sizeof text, "?");
            out += (i ? " " : "") + std::string(text);
        }
        return out;
    }
};

TEST_F(MatrixOps, InvertmatrixOfZerosKeepsTheStack) {
    // The error must leave both operands in place and the second array unwritten.
    EXPECT_EQ(RunPS("[0 0 0 0 0 0] [1 2 3 4 5 6] invertmatrix"), PSE_undefinedresult);
    ASSERT_EQ(PS_ocount, 2);
    EXPECT_EQ(array_at(1), "1 2 3 4 5 6");
}

TEST_F(MatrixOps, InvertmatrixFillsTheSecondArray) {
    // The inverse has a = 1/2 and d = 1/-1, and its translation is -10/2 = -5 and -20/-1 = 20.
    ASSERT_EQ(RunPS("[2 0 0 -1 10 20] matrix invertmatrix"), 0);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_EQ(array_at(0), "0.5 0 0 -1 -5 20");
}

TEST_F(MatrixOps, ShortArraysAndOddElements) {
    ASSERT_EQ(RunPS("[2 0 0 2] setmatrix 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "2 2");
    ASSERT_EQ(RunPS("clear [1 (s) 0 1 5 6] setmatrix 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "6 7");  // the string reads as 0
    ASSERT_EQ(RunPS("clear [9 9 9 9] currentmatrix"), 0);
    EXPECT_EQ(array_at(0), "1 0 0 1");  // only a, b, c, d fit
}

TEST_F(MatrixOps, SingularCtmOnlyRemovesTheTranslation) {
    // The determinant is 1*1 - 1*1 = 0, so there is no inverse to apply: 10 - 3 = 7 and 10 - 4 =
    // 6.
    ASSERT_EQ(RunPS("[1 1 1 1 3 4] setmatrix 10 10 itransform"), 0);
    EXPECT_EQ(Stack(), "7 6");
}

TEST_F(MatrixOps, MatrixOperandTakesTheResultInstead) {
    ASSERT_EQ(RunPS("5 6 matrix translate 2 3 matrix scale 90 matrix rotate"), 0);
    ASSERT_EQ(PS_ocount, 3);
    EXPECT_EQ(array_at(0), "1 0 0 1 5 6");
    EXPECT_EQ(array_at(1), "2 0 0 3 0 0");
    // The cosine of 90 degrees is not quite zero in single precision, and the text comparison has
    // no tolerance, so the residue is part of the expected value.
    EXPECT_EQ(array_at(2), "-4.37114e-08 1 -1 -4.37114e-08 0 0");
    ASSERT_EQ(RunPS("clear initmatrix 10 20 translate 2 2 scale 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "12 -22");
}

TEST_F(MatrixOps, ConcatAndConcatmatrixApplyTheOperandFirst) {
    // The point goes through the first matrix and then the second, so the shift of 5 is doubled to
    // 10.
    ASSERT_EQ(RunPS("[1 0 0 1 5 0] [2 0 0 2 0 0] matrix concatmatrix"), 0);
    EXPECT_EQ(array_at(0), "2 0 0 2 10 0");
    ASSERT_EQ(RunPS("clear [2 0 0 2 0 0] concat 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "2 -2");
    // The CTM doubled by the previous run is still in force; without it the first pair would be 1
    // -1.
    ASSERT_EQ(RunPS("clear 1 1 dtransform 4 4 idtransform"), 0);
    EXPECT_EQ(Stack(), "2 -2 2 -2");
}

TEST_F(MatrixOps, OperandErrors) {
    EXPECT_EQ(RunPS("1 translate"), PSE_stackunderflow);
    EXPECT_EQ(RunPS("clear (a) 1 translate"), PSE_typecheck);
    // A failed operator puts its operands back, which is why the next program begins with clear.
    EXPECT_EQ(Stack(), "-stringtype- 1");
    EXPECT_EQ(RunPS("clear 5 setmatrix"), PSE_typecheck);
}

// On a raster page of 100 pixels per inch (0.1 pixel per device unit)
// PostScript sees device space in pixels, while the CTM keeps mapping to
// device units; without one, it sees device units.
class PixelGrid : public MatrixOps {
protected:
    // The pixel scale is global, so a test that left it set would make later tests see pixels
    // where they expect device units.
    void TearDown() override {
        DevicePixels_Reset();
        MatrixOps::TearDown();
    }
};

TEST_F(PixelGrid, MatrixOperatorsSpeakPixels) {
    DevicePixels_Set(0.1f);
    struct Case {
        const char* program;
        const char* stack;
    };
    // The scale applies only on the way between device space and the program: 1000 units become
    // 100 pixels. A matrix given to setmatrix is already in pixels, and one given to transform as
    // an operand is used as it stands, so both of those turn 10 into 20.
    const Case cases[] = {
        {"1000 500 dtransform", "100 -50"},
        {"1000 500 transform", "100 -50"},
        {"100 -50 itransform", "1000 500"},
        {"100 -50 idtransform", "1000 500"},
        // What pstricks's hatches do: 47 units is 4.7 pixels, 5 pixels
        // back in user space is 50 units.
        {"47 0 dtransform round exch round exch idtransform", "50 0"},
        {"[2 0 0 2 0 0] setmatrix 10 10 transform", "20 20"},
        {"[2 0 0 2 0 0] setmatrix matrix currentmatrix setmatrix 10 10 transform", "20 20"},
        {"10 10 [2 0 0 2 0 0] transform", "20 20"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunPS((std::string("clear initmatrix ") + c.program).c_str()), 0) << c.program;
        EXPECT_EQ(Stack(), c.stack) << c.program;
    }
    ASSERT_EQ(RunPS("clear initmatrix matrix currentmatrix matrix defaultmatrix"), 0);
    EXPECT_EQ(array_at(1), "0.1 0 0 -0.1 0 0");
    EXPECT_EQ(array_at(0), "0.1 0 0 -0.1 0 0");
    // setmatrix takes pixels: the CTM maps to device units, ten per pixel.
    ASSERT_EQ(RunPS("clear [2 0 0 -2 30 40] setmatrix"), 0);
    // The pixel values are divided by 0.1 on the way in, so 2 becomes 20 and 30 becomes 300.
    EXPECT_FLOAT_EQ(PS_GState.CTM.a, 20);
    EXPECT_FLOAT_EQ(PS_GState.CTM.d, -20);
    EXPECT_FLOAT_EQ(PS_GState.CTM.tx, 300);
    EXPECT_FLOAT_EQ(PS_GState.CTM.ty, 400);
}

// The driver draws a circular pen only where the CTM is exactly conformal:
// a page's default matrix set through setmatrix must stay so at any scale.
TEST_F(PixelGrid, SetmatrixKeepsAConformalMatrixConformal) {
    // None of these scales is exact in binary, so rounding the elements differently would show up
    // as unequal magnitudes.
    for (float scale : {0.1f, 0.10003629f, 0.0999829f, 0.3f, 1.3333f}) {
        DevicePixels_Set(scale);
        for (const char* program : {"[13.8889 0 0 13.8889 0 -11692] setmatrix 1 -1 scale",
                                    "[13.8889 0 0 -13.8889 0 0] setmatrix 30 rotate matrix currentmatrix setmatrix"}) {
            ASSERT_EQ(RunPS((std::string("initmatrix ") + program).c_str()), 0) << program;
            const Matrix& m = PS_GState.CTM;
            // The comparison is exact on purpose, as a difference in the last bit already makes
            // the matrix not conformal. The first form is a rotation with uniform scale, the
            // second the same with a reflection.
            EXPECT_TRUE((m.a == m.d && m.b == -m.c) || (m.a == -m.d && m.b == m.c))
                << scale << ": " << program << " gives " << m.a << " " << m.b << " " << m.c << " " << m.d;
        }
    }
}

TEST_F(PixelGrid, WithoutARasterPageDeviceUnitsPassUnchanged) {
    // Setting the scale first shows that the reset really removes it: 47 then rounds to itself,
    // not to 50.
    DevicePixels_Set(0.1f);
    DevicePixels_Reset();
    ASSERT_EQ(RunPS("initmatrix 1000 500 dtransform 47 0 dtransform round exch round exch idtransform"), 0);
    EXPECT_EQ(Stack(), "1000 -500 47 0");
    ASSERT_EQ(RunPS("clear [2 0 0 -2 30 40] setmatrix matrix currentmatrix"), 0);
    EXPECT_EQ(array_at(0), "2 0 0 -2 30 40");
}

TEST_F(PixelGrid, BoundingBoxTrackersSpeakPixels) {
    DevicePixels_Set(0.1f);
    ASSERT_EQ(RunPS("10 20 30 40 true 3 .setbbox 3 .getbbox"), 0);
    EXPECT_EQ(Stack(), "10 20 30 40 true");
    // The tracker holds device units, so 10 pixels are stored as 100 and 40 as 400, and .getbbox
    // converts them back.
    EXPECT_FLOAT_EQ(BBox_Trackers.rect[3][0], 100);
    EXPECT_FLOAT_EQ(BBox_Trackers.rect[3][3], 400);
    // Tracker 3 is global too; this overwrites the test's box with zeros and its flag with false.
    ASSERT_EQ(RunPS("clear 0 0 0 0 false 3 .setbbox"), 0);
}

}  // namespace
