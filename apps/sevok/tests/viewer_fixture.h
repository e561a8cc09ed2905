// The viewer started in the test's own process as the program starts it:
// the frame arranged for Sevok, the interpreter with the installed prolog
// "sevok/StartUp.ctr", and message boxes answered without a click (their
// texts are kept). Documents are typeset with TeX Live into the test's
// home.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/image_compare/image.h"

namespace sevok_test {

std::string Home();
// The output of a command run in folder; a failure is a test failure.
std::string RunOutput(const std::vector<std::string>& argv, const std::string& folder);
// A TeX Live file's text (kpsewhich finds it).
std::string TexLiveSource(const char* name);
// Writes text as folder/name.tex and runs the engine (latex, tex) with the
// extra options there; the DVI file's path.
std::string Typeset(const std::string& folder, const std::string& name, const std::string& text,
                    const std::string& engine, const std::vector<std::string>& options = {});
// dvirender's image of a page (1-based) at dpi.
pellix::image_compare::Image ReferencePage(const std::string& dvi, int page, int dpi);
// What the preview window paints.
pellix::image_compare::Image WindowPixels();
pellix::image_compare::Image Crop(const pellix::image_compare::Image& image, int x0, int y0, int w, int h);

// The texts of the message boxes shown since the last call.
std::vector<std::string> TakeMessageBoxes();
// The status bar's field (301..307).
std::string StatusField(int id);

}  // namespace sevok_test
