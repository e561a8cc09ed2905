// What psrender reads from a file's header comments: whether it is an EPS
// file and its bounding box.
#pragma once

#include <string>

struct EpsHeader {
    bool eps = false;       // "%!PS-Adobe-... EPSF-..." on the first line
    bool has_box = false;   // a usable %%BoundingBox
    double box[4] = {0, 0, 0, 0};  // llx lly urx ury in points
};

// Reads the header; a box given as "(atend)" is taken from the trailer.
EpsHeader Eps_ReadHeader(const std::string& path);
