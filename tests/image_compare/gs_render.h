// Reference renderings by ghostscript, aliased the way our devices draw
// by default: ppmraw with text and graphics alpha bits 1.
#pragma once

#include <string>

#include "tests/image_compare/image.h"

namespace pellix::image_compare {

// Whether a gs program can be started at all (tests skip when not).
bool gs_available();

// Renders the PostScript or EPS file at `dpi` on a width × height pixel page
// (gs's -r and -g) and reads the result. False with *error set (gs's output
// included) when gs fails.
bool gs_render(const std::string& ps_file, int dpi, int width, int height, Image* out,
               std::string* error);

}  // namespace pellix::image_compare
