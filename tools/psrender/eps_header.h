// What psrender reads from a file's header comments: whether it is an EPS
// file, its bounding box and the paper it was made for.
#pragma once

#include <string>

struct EpsHeader {
    // A DOS EPS file (a binary header before the PostScript, with preview
    // pictures after it): where its PostScript section lies; length 0 for
    // a plain file.
    long ps_offset = 0;
    long ps_length = 0;
    bool eps = false;       // "%!PS-Adobe-... EPSF-..." on the first line
    bool has_box = false;   // a usable %%BoundingBox
    double box[4] = {0, 0, 0, 0};  // llx lly urx ury in points
    bool has_media = false;        // a usable %%DocumentMedia (its first paper)
    double media[2] = {0, 0};      // width height in points
};

// Reads the header; a box given as "(atend)" is taken from the trailer.
EpsHeader Eps_ReadHeader(const std::string& path);

// Copies the PostScript section of a DOS EPS file into a temporary file;
// its path, or "" when it cannot.
std::string Eps_ExtractSection(const std::string& path, const EpsHeader& header);
