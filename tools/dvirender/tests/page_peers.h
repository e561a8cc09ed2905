// dvirender against dvips | gs on documents latex makes in the test's
// home folder: both render at the same resolution, aliased, so that both
// draw the same PK bitmaps, and the pages are compared pixel by pixel
// where each pixel may find its partner one pixel away.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"

namespace page_peers {

namespace ic = pellix::image_compare;

// Real pages put many glyph edges on few pixels at 100 dpi; a glyph
// placed a pixel apart by the two programs' rounding shows here.
constexpr double MAX_MISMATCH = 0.005;
constexpr int DPI = 100;

std::string home();

// The options every program of the tests runs with: in the home folder,
// PK fonts missing at the resolution made through maklet into the test's
// own TEXMFVAR, the build's test fonts searched after each program's own.
pellix::platform::ProcessOptions in_home();

// argv run in_home(), expected to succeed; its output in *output.
bool run(const std::vector<std::string>& argv, std::string* output = nullptr);

// latex on name.tex written into the home folder; the DVI file's path,
// empty when latex failed.
std::string latex(const std::string& name, const std::string& text);

// The paper dvips is told of (its -T argument; none: the installation's
// paper, as dvirender takes it too) and the page gs draws on, in pixels.
struct Paper {
    std::string dvips;
    int width_px = 0, height_px = 0;
};

// One page (by its place in the file, from 1) as dvips and gs draw it.
bool dvips_gs(const std::string& dvi, int page, int dpi, ic::Image* out, const Paper& paper);
// The same page as dvirender draws it.
bool dvirender(const std::string& dvi, int page, int dpi, ic::Image* out);

struct PageCheck {
    int dpi = DPI;
    // The document's own paper for dvips (as "128mm,96mm"), where
    // dvirender takes it from the papersize special; empty: the
    // installation's.
    std::string paper;
    // Pages of little ink (figures of thin lines) differ in few pixels
    // even when drawn wrong: the pixels that differ may be at most this
    // share of the reference's ink as well; 0 leaves it unchecked.
    double max_mismatch_of_ink = 0;
    // How far our ink may stand from the reference's, as a share of it:
    // gs lights every pixel a line thinner than a pixel touches, so its
    // dashes of such lines are a pixel longer.
    double ink_tolerance = 0.1;
};

// Page `page` of a PDF file as gs draws it, aliased, on the PDF's paper.
bool pdf_page(const std::string& pdf, int page, int dpi, ic::Image* out);

// `ours` (page `page` of the DVI file drawn by one of our programs) and the
// page dvips and gs draw, within the mismatch allowed and with about the
// same ink; a differing page leaves name.diff.png in the home folder.
void expect_same_as_dvips(const ic::Image& ours, const std::string& dvi, int page, const std::string& name,
                          const PageCheck& check = {});
// expect_same_as_dvips of the page dvirender draws.
void expect_page_matches(const std::string& dvi, int page, const std::string& name, const PageCheck& check = {});

}  // namespace page_peers
