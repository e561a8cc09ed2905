// Matching within a radius and a tolerance, ink coverage and block means.
#include <gtest/gtest.h>

#include "tests/image_compare/compare.h"

namespace pellix::image_compare {
namespace {

// Checks the comparator on small synthetic images whose results can be counted by hand, then the
// file-level comparison on images written to a temporary folder. Most images are white with one
// vertical line, so a mismatch count is a number of lines times the image height. The line helper
// and the ink colour serve both groups of tests.
const Rgb kInk{0, 0, 0};

// `x` must lie inside the image, as at() does not check its bounds. The line adds `height` pixels
// of ink.
Image with_vertical_line(int width, int height, int x, Rgb colour = kInk) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) image.at(x, y) = colour;
    return image;
}

TEST(Match, IdenticalImagesMatch) {
    Image a = with_vertical_line(20, 10, 5);
    MatchResult r = match_images(a, a);
    EXPECT_TRUE(r.same_size);
    EXPECT_EQ(r.mismatched, 0);
    // `total` counts one image's 20 × 10 pixels, not those of both.
    EXPECT_EQ(r.total, 200);
}

TEST(Match, OnePixelShiftIsWithinTheRadiusButNotTwo) {
    Image a = with_vertical_line(20, 10, 5);
    EXPECT_EQ(match_images(a, with_vertical_line(20, 10, 6)).mismatched, 0);
    MatchOptions exact;
    exact.radius = 0;
    // Columns 5 and 6 differ in all 10 rows. Each position counts once, although neither image's
    // pixel there has a partner, hence 20 and not 40.
    EXPECT_EQ(match_images(a, with_vertical_line(20, 10, 6), exact).mismatched, 20);
    // Two columns apart, the ink at 5 sees only columns 4 to 6 of the other image, all white; the
    // ink at 7 fares the same.
    MatchResult far = match_images(a, with_vertical_line(20, 10, 7));
    EXPECT_EQ(far.mismatched, 20) << "both lines lack a partner";
    EXPECT_EQ(far.diff.at(5, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(far.diff.at(7, 3), (Rgb{255, 0, 0}));
    EXPECT_NE(far.diff.at(12, 3), (Rgb{255, 0, 0}));
}

TEST(Match, MissingStrokeIsFoundFromEitherSide) {
    Image blank(20, 10);
    Image line = with_vertical_line(20, 10, 5);
    // Only the line's 10 pixels count. The blank image's pixels at column 5 find white one column
    // away.
    EXPECT_EQ(match_images(blank, line).mismatched, 10);
    EXPECT_EQ(match_images(line, blank).mismatched, 10);
}

TEST(Match, ColourTolerance) {
    Image a = with_vertical_line(10, 4, 3, Rgb{100, 100, 100});
    Image b = with_vertical_line(10, 4, 3, Rgb{110, 95, 100});
    // The channels differ by 10, 5 and 0, all within the default tolerance of 16. At tolerance 4
    // the first two are too far apart, in each of the 4 rows.
    EXPECT_EQ(match_images(a, b).mismatched, 0);
    MatchOptions strict;
    strict.tolerance = 4;
    EXPECT_EQ(match_images(a, b, strict).mismatched, 4);
}

TEST(Match, DifferentSizesNeverMatch) {
    MatchResult r = match_images(Image(4, 4), Image(4, 5));
    EXPECT_FALSE(r.same_size);
    // 1.25 is 20 / 16, the second image's pixels over the first's, so the fraction can exceed 1
    // when sizes differ.
    EXPECT_DOUBLE_EQ(r.mismatch_fraction(), 1.25);
}

TEST(Measures, InkCoverageAndBlockMeans) {
    Image image(4, 4);
    image.at(0, 0) = kInk;
    image.at(1, 0) = kInk;
    image.at(3, 3) = Rgb{200, 200, 200};
    EXPECT_DOUBLE_EQ(ink_coverage(image), 2.0 / 16);
    // The threshold is exclusive: 200 lies below 201 and joins the two black pixels.
    EXPECT_DOUBLE_EQ(ink_coverage(image, 201), 3.0 / 16);

    std::vector<double> means = block_means(image, 2);
    ASSERT_EQ(means.size(), 4u);
    EXPECT_DOUBLE_EQ(means[0], 255.0 / 2);
    EXPECT_DOUBLE_EQ(means[1], 255.0);
    EXPECT_DOUBLE_EQ(means[3], (3 * 255.0 + 200) / 4);
    // Width 5 makes three columns of cells and height 3 two rows.
    EXPECT_EQ(block_means(Image(5, 3), 2).size(), 6u) << "partial edge cells count";

    // The first cell differs most, by 127.5; the last one only by 255 - 241.25 = 13.75.
    EXPECT_DOUBLE_EQ(max_block_mean_difference(image, Image(4, 4), 2), 255.0 / 2);
    EXPECT_LT(max_block_mean_difference(image, Image(3, 4), 2), 0);
}

}  // namespace
}  // namespace pellix::image_compare

#include <filesystem>

#include "tests/image_compare/compare_files.h"
#include "tests/image_compare/image_io.h"

namespace pellix::image_compare {
namespace {

TEST(CompareFiles, ReportsAndLeavesADiff) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/compare-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    // Four columns apart, well outside the default radius of 1, so both lines count in full.
    Image a = with_vertical_line(20, 10, 5), b = with_vertical_line(20, 10, 9);
    ASSERT_TRUE(write_png((dir / "a.png").string(), a, nullptr));
    ASSERT_TRUE(write_ppm((dir / "b.ppm").string(), b, nullptr));

    FileComparison same = compare_image_files((dir / "a.png").string(), (dir / "a.png").string(),
                                              {}, 5, (dir / "same.png").string());
    EXPECT_TRUE(same.read);
    EXPECT_EQ(same.mismatched, 0);
    EXPECT_FALSE(fs::exists(dir / "same.png"));

    // With blocks of 4, columns 5 and 9 fall in different cells, and one dark column in four
    // lowers a mean by 63.75. Blocks of 5 would put both lines in the same cell and show no
    // difference.
    FileComparison differ = compare_image_files((dir / "a.png").string(), (dir / "b.ppm").string(),
                                                {}, 4, (dir / "diff.png").string());
    EXPECT_TRUE(differ.read) << differ.error;
    EXPECT_EQ(differ.mismatched, 20);
    EXPECT_DOUBLE_EQ(differ.ink_ours, 0.05);
    EXPECT_GT(differ.worst_block_difference, 40);
    Image diff;
    ASSERT_TRUE(read_image((dir / "diff.png").string(), &diff, nullptr));
    EXPECT_EQ(diff.at(9, 0), (Rgb{255, 0, 0}));

    FileComparison missing = compare_image_files((dir / "none.png").string(),
                                                 (dir / "a.png").string(), {}, 5, "");
    EXPECT_FALSE(missing.read);
    EXPECT_FALSE(missing.error.empty());
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace pellix::image_compare
