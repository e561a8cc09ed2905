// Paper: the page a document is made on when the document itself does not
// say, as the TeX installation's drivers choose it.
#pragma once

#include <string>

struct PaperSize {
    double width = 612, height = 792;  // points; US Letter
};

// A TeX dimension ("614.295pt", "21cm", "8.5in", ...) in points (1/72
// inch); false when the text is not one.
bool Paper_Dimension(const std::string& text, double* points);

// The installation's paper, as dvips reads it: the first paper ("@ NAME
// WIDTH HEIGHT") of its config.ps, the files that one includes ("c NAME")
// read where they stand; these files are what `tlmgr paper` and
// texconfig rewrite. US Letter, dvips' own, when none is found.
PaperSize Installation_Paper();
