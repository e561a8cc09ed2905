// Comparing a rendering with a reference: two images match where every
// pixel of each finds a pixel of the other within `radius` pixels whose
// channels all lie within `tolerance`, which absorbs the half-pixel
// differences between rasterisers without hiding a missing stroke.
#pragma once

#include <string>
#include <vector>

#include "tests/image_compare/image.h"

namespace pellix::image_compare {

struct MatchOptions {
    int radius = 1;
    int tolerance = 16;
};

struct MatchResult {
    bool same_size = false;
    long mismatched = 0;  // pixels of either image without a partner
    long total = 0;       // pixels of one image
    double mismatch_fraction() const { return total ? static_cast<double>(mismatched) / static_cast<double>(total) : 1.0; }
    Image diff;  // mismatches red, the rest a faded copy of the first image
};

MatchResult match_images(const Image& a, const Image& b, const MatchOptions& options = {});

// Share of pixels whose mean channel value lies below `threshold`.
double ink_coverage(const Image& image, int threshold = 128);

// Mean grey level (0..255) of each block × block cell, row by row; cells at
// the right and bottom edges may be smaller.
std::vector<double> block_means(const Image& image, int block);
// Largest difference of corresponding block means; a negative value when
// the images differ in size.
double max_block_mean_difference(const Image& a, const Image& b, int block);

}  // namespace pellix::image_compare
