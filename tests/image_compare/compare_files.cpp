/*
 * Turns two image files into one flat report: both are read, matched pixel by pixel and measured
 * for ink and block means, and a diff PNG is written on request when pixels differ. A failed read
 * ends the work early with `read` still false.
 */
#include "tests/image_compare/compare_files.h"

#include "tests/image_compare/image_io.h"

namespace pellix::image_compare {

FileComparison compare_image_files(const std::string& ours, const std::string& reference,
                                   const MatchOptions& options, int block,
                                   const std::string& diff_png) {
    FileComparison result;
    Image a, b;
    if (!read_image(ours, &a, &result.error) || !read_image(reference, &b, &result.error))
        return result;
    result.read = true;
    MatchResult match = match_images(a, b, options);
    result.same_size = match.same_size;
    result.mismatched = match.mismatched;
    result.mismatch_fraction = match.mismatch_fraction();
    result.ink_ours = ink_coverage(a);
    result.ink_reference = ink_coverage(b);
    result.worst_block_difference = max_block_mean_difference(a, b, block);
    // A diff that cannot be written leaves `read` true and the measurements in place; only `error`
    // tells of it.
    if (match.same_size && match.mismatched > 0 && !diff_png.empty() &&
        !write_png(diff_png, match.diff, &result.error))
        result.error = "diff not written: " + result.error;
    return result;
}

}  // namespace pellix::image_compare
