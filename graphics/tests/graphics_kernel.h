// An interpreter started with the graphics family, for tests that drive
// the operators with PostScript text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gstate.h"
#include "graphics/tests/recording_driver.h"
#include "ps/object.h"

namespace gtest_graphics {

// Runs PostScript text; 0 or the error id.
int32_t RunPS(const char* text);
// The operand stack as text, bottom first: numbers with %g, /names, ...
std::string Stack();
// The numbers on the operand stack, bottom first.
std::vector<double> StackNumbers();
std::string LastErrorName();
// The messages posted since the test began.
const std::vector<std::string>& Messages();
bool MessagesContain(const std::string& text);

class GraphicsKernel : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Makes the recording driver current (and clears its log).
    void UseRecorder();
    DeviceDriver recorder{};
};

}  // namespace gtest_graphics
