// The font matrix of a font dictionary read into six floats.
#include <gtest/gtest.h>

#include "fontconv/truetype/font_matrix.h"
#include "ps/errors.h"
#include "ps/tests/kernel_fixture.h"
#include "ps/vm.h"

namespace {

class TtfFontMatrix : public pstest::Kernel {};

// expected always has six values, however many elements the array has.
struct MatrixCase {
    const char* label;
    std::vector<PSObject> elements;
    std::vector<float> expected;
};

TEST_F(TtfFontMatrix, ElementsByTypeAndLength) {
    // An element that is no number leaves 0 in its own place without shifting those after it. A
    // short array leaves the rest at 0, and a seventh element is ignored.
    const MatrixCase cases[] = {
        {"reals", {pstest::R(0.001f), pstest::R(0), pstest::R(0.0002f), pstest::R(0.001f), pstest::R(0), pstest::R(0)},
         {0.001f, 0, 0.0002f, 0.001f, 0, 0}},
        {"integers converted", {pstest::I(1), pstest::I(0), pstest::I(0), pstest::I(2), pstest::I(-3), pstest::I(4)},
         {1, 0, 0, 2, -3, 4}},
        {"other types stay 0", {pstest::R(0.5f), pstest::L("x"), pstest::B(true), pstest::R(0.5f), pstest::I(7), pstest::I(8)},
         {0.5f, 0, 0, 0.5f, 7, 8}},
        {"short array", {pstest::R(0.25f), pstest::I(1)}, {0.25f, 1, 0, 0, 0, 0}},
        {"long array", {pstest::I(1), pstest::I(2), pstest::I(3), pstest::I(4), pstest::I(5), pstest::I(6), pstest::I(7)},
         {1, 2, 3, 4, 5, 6}},
    };
    for (const MatrixCase& c : cases) {
        PSObject array = PS_newarray(uint32_t(c.elements.size()));
        for (size_t i = 0; i < c.elements.size(); ++i) array.value.array[i] = c.elements[i];
        // Left unset on purpose: the zeros expected for short arrays and for other types have to
        // be written by ReadFontMatrix.
        float m[6];
        ASSERT_EQ(ReadFontMatrix(m, array), 0) << c.label;
        EXPECT_EQ(std::vector<float>(m, m + 6), c.expected) << c.label;
    }
}

TEST_F(TtfFontMatrix, AnythingButAnArrayIsATypecheck) {
    // The nines make it visible that the matrix is cleared even when the call fails: a caller that
    // ignores the error finds zeros, not its old values.
    float m[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ReadFontMatrix(m, pstest::I(1)), PSE_typecheck);
    EXPECT_EQ(ReadFontMatrix(m, pstest::S("abcdef")), PSE_typecheck);
    EXPECT_EQ(std::vector<float>(m, m + 6), std::vector<float>(6, 0));
}

}  // namespace
