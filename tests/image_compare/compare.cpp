/*
 * Compares two images in two ways. match_images looks for a close colour near each pixel and
 * paints the failures red in a diff image, which tolerates small shifts. max_block_mean_difference
 * compares average grey block by block, and ink_coverage measures the share of dark pixels in a
 * single image.
 */
#include "tests/image_compare/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pellix::image_compare {

namespace {

// Each channel must be within the tolerance by itself: with tolerance 3, (10,10,10) and (13,13,13)
// are close although the differences add up to 9.
bool close_colour(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool has_partner(const Rgb& p, const Image& other, int x, int y, const MatchOptions& o) {
    // Most pixels find their partner in the same place.
    if (close_colour(p, other.at(x, y), o.tolerance)) return true;
    // The window is a square of side 2 * radius + 1, clipped at the image edges; radius 0 leaves
    // just the pixel already tried.
    for (int dy = -o.radius; dy <= o.radius; ++dy) {
        int yy = y + dy;
        if (yy < 0 || yy >= other.height) continue;
        for (int dx = -o.radius; dx <= o.radius; ++dx) {
            int xx = x + dx;
            if (xx < 0 || xx >= other.width) continue;
            if (close_colour(p, other.at(xx, yy), o.tolerance)) return true;
        }
    }
    return false;
}

double grey(const Rgb& p) { return (p.r + p.g + p.b) / 3.0; }

}  // namespace

MatchResult match_images(const Image& a, const Image& b, const MatchOptions& options) {
    MatchResult result;
    result.total = static_cast<long>(a.pixels.size());
    result.same_size = a.width == b.width && a.height == b.height;
    if (!result.same_size) {
        // With different sizes no pixels are compared: the larger pixel count is reported as
        // mismatched and diff is not filled in.
        result.mismatched = std::max<long>(result.total, static_cast<long>(b.pixels.size()));
        return result;
    }
    result.diff = Image(a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Both directions are needed. A lone dark dot in b on a page that is white in a would
            // pass the first test, since the white pixel finds a white neighbour; only the dot's
            // own search in a fails.
            bool ok = has_partner(a.at(x, y), b, x, y, options) &&
                      has_partner(b.at(x, y), a, x, y, options);
            if (!ok) {
                ++result.mismatched;
                result.diff.at(x, y) = {255, 0, 0};
            } else {
                // A faded grey copy keeps the page readable around the red.
                auto faded = static_cast<std::uint8_t>(192 + grey(a.at(x, y)) / 4);
                result.diff.at(x, y) = {faded, faded, faded};
            }
        }
    }
    return result;
}

// The share runs from 0 to 1, and a pixel exactly at the threshold is not ink. An empty image
// gives 0 instead of dividing by zero.
double ink_coverage(const Image& image, int threshold) {
    if (image.pixels.empty()) return 0;
    long ink = 0;
    for (const Rgb& p : image.pixels)
        if (grey(p) < threshold) ++ink;
    return static_cast<double>(ink) / static_cast<double>(image.pixels.size());
}

// Means come row by row from the top left. Blocks at the right and bottom edges are clipped and
// averaged over the pixels they hold: width 10 with block 4 gives columns of 4, 4 and 2.
std::vector<double> block_means(const Image& image, int block) {
    std::vector<double> means;
    if (block <= 0) return means;
    for (int by = 0; by < image.height; by += block) {
        for (int bx = 0; bx < image.width; bx += block) {
            double sum = 0;
            long count = 0;
            for (int y = by; y < std::min(by + block, image.height); ++y)
                for (int x = bx; x < std::min(bx + block, image.width); ++x, ++count)
                    sum += grey(image.at(x, y));
            means.push_back(sum / static_cast<double>(count));
        }
    }
    return means;
}

// A result of -1 means the images cannot be compared, as a real difference is never negative. The
// size check also ensures that both lists have the same length for the loop below.
double max_block_mean_difference(const Image& a, const Image& b, int block) {
    if (a.width != b.width || a.height != b.height || block <= 0) return -1;
    std::vector<double> ma = block_means(a, block), mb = block_means(b, block);
    double worst = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) worst = std::max(worst, std::fabs(ma[i] - mb[i]));
    return worst;
}

}  // namespace pellix::image_compare
