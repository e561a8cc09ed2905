// Whether a figure a special names can be run as PostScript: a file that
// is not there, or that holds a PDF page or a bitmap (what a pdflatex
// driver names) or gzipped PostScript, is reported as such rather than
// run, where running its bytes would only report what the interpreter
// made of them.
#pragma once

#include <string>

// Empty when the figure may run (a PostScript file, a command, or a file
// the program may not look at, which the figure's own run refuses);
// otherwise why not, as "is not there" or "is a PDF file, not PostScript".
std::string DVI_Figure_Problem(const std::string& file);
