// The preview window under an X server, on DVI files made here by latex:
// the toolkit and the interpreter started once for the test program, a
// frame with a preview of 700 x 600 pixels for each case.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/frame.h>

#include "dvi/preview/texview.h"
#include "tests/image_compare/compare.h"

std::string home();
bool run(const std::vector<std::string>& argv);
// The DVI file latex makes of text as NAME.tex in the home folder (empty
// text: TeX Live's own NAME.tex); "" when latex fails.
std::string latex(const std::string& name, const std::string& text);
void run_events(int milliseconds);
// What the window paints, through the same routine as its paint handler.
pellix::image_compare::Image painted(TeXView* view);

class PreviewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    void show(const std::string& dvi, int scroll_x, int scroll_y);
    // Gives the frame this client size and waits until the view fills it
    // and the preview lays its pages out in the view's client area: until
    // then the preview keeps the window size of the case before.
    void size_window(int width, int height);

    wxFrame* frame = nullptr;
    TeXView* view = nullptr;
};
