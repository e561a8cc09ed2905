/*
 * Checks the matrix functions directly, without the interpreter, on small matrices whose results
 * can be worked out by hand. The functions change the matrix or the point passed to them in place,
 * so a test that goes on with the same variables starts from the previous result unless it sets
 * them again.
 */
#include <gtest/gtest.h>

#include "graphics/matrix.h"

namespace {

// Values come in the order a, b, c, d, tx, ty, and at most six may be given, since got has no
// more. The tolerance absorbs rounding such as the cosine of 90 degrees.
void expect_matrix(const Matrix& m, std::initializer_list<float> values) {
    float got[6];
    Matrix_ToValues(m, got);
    int i = 0;
    for (float v : values) EXPECT_NEAR(got[i++], v, 1e-6f) << "element " << i - 1;
}

TEST(Matrix, InvertScaledTranslation) {
    Matrix m{2, 0, 0, -1, 10, 20};
    Matrix_Invert(&m);
    expect_matrix(m, {0.5f, 0, 0, -1, -5, 20});
}

TEST(Matrix, InvertRotation) {
    Matrix m{0, 1, -1, 0, 0, 0};
    Matrix_Invert(&m);
    expect_matrix(m, {0, -1, 1, 0, 0, 0});
}

TEST(Matrix, SingularMatrixIsLeftUnchanged) {
    // The determinant is 1*4 - 2*2 = 0.
    Matrix m{1, 2, 2, 4, 7, 8};
    Matrix_Invert(&m);
    expect_matrix(m, {1, 2, 2, 4, 7, 8});
    Matrix zeros{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Matrix_InvertChecked(&zeros), MatrixInverse::Singular);
    EXPECT_EQ(Matrix_InvertChecked(&m), MatrixInverse::Singular);
    expect_matrix(m, {1, 2, 2, 4, 7, 8});
    // With b and c zero the inverse would need 1/a, so a zero on the diagonal has to be reported
    // as well.
    Matrix diagonal{0, 0, 0, 3, 1, 1};
    EXPECT_EQ(Matrix_InvertChecked(&diagonal), MatrixInverse::Singular);
}

TEST(Matrix, CheckedInverseUsesTheDiagonalShortcut) {
    // The new translation is -8/4 = -2 and -6/-2 = 3.
    Matrix m{4, 0, 0, -2, 8, 6};
    ASSERT_EQ(Matrix_InvertChecked(&m), MatrixInverse::Done);
    expect_matrix(m, {0.25f, 0, 0, -0.5f, -2, 3});
    // This one has zeros on the diagonal but a determinant of 4, so it must not be taken for
    // singular.
    Matrix r{0, 2, -2, 0, 4, 6};
    ASSERT_EQ(Matrix_InvertChecked(&r), MatrixInverse::Done);
    float x = 4, y = 6;  // the image of the origin goes back to it
    Matrix_Transform(&r, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
}

TEST(Matrix, RotateNinetyOnIdentity) {
    Matrix m;
    Matrix_Identity(&m);
    Matrix_Rotate(&m, 90);
    expect_matrix(m, {0, 1, -1, 0, 0, 0});
}

TEST(Matrix, TranslateScaleAndConcatApplyTheNewTransformFirst) {
    Matrix m;
    // The default matrix flips y, which is where the negative results below come from.
    Matrix_Default(&m);
    Matrix_Translate(&m, 10, 20);
    Matrix_Scale(&m, 2, 3);
    float x = 1, y = 1;
    Matrix_Transform(&m, &x, &y);
    EXPECT_FLOAT_EQ(x, 12);   // (1*2 + 10)
    EXPECT_FLOAT_EQ(y, -23);  // -(1*3 + 20)
    Matrix n{1, 0, 0, 1, 5, 0};
    Matrix_Concat(&m, &n);
    x = 0, y = 0;
    Matrix_Transform(&m, &x, &y);
    EXPECT_FLOAT_EQ(x, 20);  // the translation is scaled by 2 first
    EXPECT_FLOAT_EQ(y, -20);
}

TEST(Matrix, SingularInverseTransformsOnlyRemoveTheTranslation) {
    const Matrix m{1, 1, 1, 1, 3, 4};
    float x = 10, y = 10;
    Matrix_ITransform(&m, &x, &y);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(y, 6);
    // The previous call overwrote both values. A distance ignores the translation, so here a
    // singular matrix changes nothing.
    x = 10, y = 10;
    Matrix_IDTransform(&m, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 10);
}

TEST(Matrix, TransformAndItsInverseRoundTrip) {
    const Matrix m{1.5f, 0.25f, -0.75f, 2, 100, -50};
    float x = 3.25f, y = -7.5f;
    Matrix_Transform(&m, &x, &y);
    Matrix_ITransform(&m, &x, &y);
    // The transformed x is 110.5, where neighbouring floats are about 8e-6 apart, so a tolerance
    // of 1e-6 would be too tight for the way back.
    EXPECT_NEAR(x, 3.25f, 1e-4);
    EXPECT_NEAR(y, -7.5f, 1e-4);
    float dx = 1, dy = 2;
    Matrix_DTransform(&m, &dx, &dy);
    EXPECT_FLOAT_EQ(dx, 0);  // 1.5 - 1.5
    EXPECT_FLOAT_EQ(dy, 4.25f);
}

}  // namespace
