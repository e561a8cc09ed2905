// What the tests of a DVI preview in the test's own process share (Scrivla's
// preview pane, Sevok's viewer): the world the preview needs, documents
// typeset with TeX Live, dvirender's pages as the oracle, and the pixels
// the preview paints compared with them.
#pragma once

#include <string>
#include <vector>

#include "tests/image_compare/image.h"

class wxBitmap;

namespace pellix::testing {

// Before the program's frame is made: PK fonts at the preview's
// resolutions come from the build's test fonts or else from maklet (first
// on PATH) into the home's texmf-var,
// the installed prologs are the user's, the toolkit runs as `program` and
// fonts are made whenever one is missing.
void Prepare_Preview_World(const char* program);

// After the last case: the main frame goes and its pending events run.
void Close_Main_Frame();

std::string Home();
// The output of a command run in folder; a failure is a test failure.
std::string RunOutput(const std::vector<std::string>& argv, const std::string& folder);
// A TeX Live file's text (kpsewhich finds it).
std::string TexLiveSource(const char* name);
// Writes text as folder/name.tex and runs the engine (latex, tex) with the
// extra options there; the DVI file's path.
std::string Typeset(const std::string& folder, const std::string& name, const std::string& text,
                    const std::string& engine, const std::vector<std::string>& options = {});
// dvirender's image of a page (1-based) at dpi, written beside the DVI
// file as "<png_name><page>.png".
image_compare::Image ReferencePage(const std::string& dvi, int page, int dpi,
                                   const std::string& png_name = "reference");

image_compare::Image FromBitmap(const wxBitmap& bitmap);
// What the current preview window paints, through its paint routine.
image_compare::Image WindowPixels();
image_compare::Image Crop(const image_compare::Image& image, int x0, int y0, int w, int h);

// The two renderings agree pixel for pixel (within a pixel's shift) and
// carry the same ink within 2%. When they differ, ours and the difference
// are kept in the build folder as "<prefix>-<what>.png" and
// "<prefix>-<what>-diff.png".
void ExpectSamePage(const image_compare::Image& ours, const image_compare::Image& reference,
                    const std::string& prefix, const std::string& what);

}  // namespace pellix::testing
