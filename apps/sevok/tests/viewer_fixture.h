// The viewer started in the test's own process as the program starts it:
// the frame arranged for Sevok, the interpreter with the installed prolog
// "sevok/StartUp.ctr", and message boxes answered without a click (their
// texts are kept). Documents are typeset with TeX Live into the test's
// home.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/preview_kit/preview_kit.h"

namespace sevok_test {

// Documents, dvirender's pages and the window's pixels.
using pellix::testing::Crop;
using pellix::testing::Home;
using pellix::testing::ReferencePage;
using pellix::testing::TexLiveSource;
using pellix::testing::Typeset;
using pellix::testing::WindowPixels;

// The texts of the message boxes shown since the last call.
std::vector<std::string> TakeMessageBoxes();
// The status bar's field (301..307).
std::string StatusField(int id);

}  // namespace sevok_test
