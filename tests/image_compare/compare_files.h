// One call for rendering tests: compare a rendering file with a reference
// file (PPM or PNG each) and leave a diff PNG behind when they differ.
#pragma once

#include <string>

#include "tests/image_compare/compare.h"

namespace pellix::image_compare {

struct FileComparison {
    bool read = false;  // both files read; otherwise `error` says why
    std::string error;
    bool same_size = false;
    long mismatched = 0;
    double mismatch_fraction = 1;
    double ink_ours = 0;
    double ink_reference = 0;
    double worst_block_difference = -1;  // grey levels, blocks of `block` pixels
};

// Writes the diff image to `diff_png` when any pixel mismatches and the
// path is not empty.
FileComparison compare_image_files(const std::string& ours, const std::string& reference,
                                   const MatchOptions& options, int block,
                                   const std::string& diff_png);

}  // namespace pellix::image_compare
