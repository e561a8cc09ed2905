// How the console colours a finished line: an inline colour escape in the
// child's output, else the patterns that mark TeX's warnings and errors.
#pragma once

#include "shell/console/console_colours.h"

namespace console {

// The style of `line` (NUL-terminated). A colour escape ESC r,g,b C (or ESC
// followed by anything else: the common colour) is cut out of the line in
// place and its colour found in, or added to, `colours`.
int LineStyle(char* line, ConsoleColours& colours);

}  // namespace console
