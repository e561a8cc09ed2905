#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class MatrixOps : public GraphicsKernel {
protected:
    // The elements of the array at the given stack position, as text.
    static std::string array_at(int index) {
        const PSObject& a = PS_ostack[index];
        std::string out;
        for (uint32_t i = 0; i < a.length; ++i) {
            const PSObject& e = a.value.array[i];
            char text[32];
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
    EXPECT_EQ(RunPS("[0 0 0 0 0 0] [1 2 3 4 5 6] invertmatrix"), PSE_undefinedresult);
    ASSERT_EQ(PS_ocount, 2);
    EXPECT_EQ(array_at(1), "1 2 3 4 5 6");
}

TEST_F(MatrixOps, InvertmatrixFillsTheSecondArray) {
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
    ASSERT_EQ(RunPS("[1 1 1 1 3 4] setmatrix 10 10 itransform"), 0);
    EXPECT_EQ(Stack(), "7 6");
}

TEST_F(MatrixOps, MatrixOperandTakesTheResultInstead) {
    ASSERT_EQ(RunPS("5 6 matrix translate 2 3 matrix scale 90 matrix rotate"), 0);
    ASSERT_EQ(PS_ocount, 3);
    EXPECT_EQ(array_at(0), "1 0 0 1 5 6");
    EXPECT_EQ(array_at(1), "2 0 0 3 0 0");
    EXPECT_EQ(array_at(2), "-4.37114e-08 1 -1 -4.37114e-08 0 0");
    ASSERT_EQ(RunPS("clear initmatrix 10 20 translate 2 2 scale 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "12 -22");
}

TEST_F(MatrixOps, ConcatAndConcatmatrixApplyTheOperandFirst) {
    ASSERT_EQ(RunPS("[1 0 0 1 5 0] [2 0 0 2 0 0] matrix concatmatrix"), 0);
    EXPECT_EQ(array_at(0), "2 0 0 2 10 0");
    ASSERT_EQ(RunPS("clear [2 0 0 2 0 0] concat 1 1 transform"), 0);
    EXPECT_EQ(Stack(), "2 -2");
    ASSERT_EQ(RunPS("clear 1 1 dtransform 4 4 idtransform"), 0);
    EXPECT_EQ(Stack(), "2 -2 2 -2");
}

TEST_F(MatrixOps, OperandErrors) {
    EXPECT_EQ(RunPS("1 translate"), PSE_stackunderflow);
    EXPECT_EQ(RunPS("clear (a) 1 translate"), PSE_typecheck);
    EXPECT_EQ(Stack(), "-stringtype- 1");
    EXPECT_EQ(RunPS("clear 5 setmatrix"), PSE_typecheck);
}

}  // namespace
