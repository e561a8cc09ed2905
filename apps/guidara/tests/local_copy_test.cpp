/*
 * Checks when a local PDF counts as complete and how the folders of a path are made. Each PDF row
 * writes its bytes to a file and expects 1 only if the file begins with "%PDF-1" and "startxref"
 * begins no more than 1024 bytes before the end. The folder test works on the real disk, and its
 * later steps build on the folders made by the first.
 */
#include "apps/guidara/local_copy.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace guidara {
namespace {

struct PdfCase {
    const char* name;
    std::string bytes;
    int complete;
};

void PrintTo(const PdfCase& c, std::ostream* out) { *out << c.name; }

class PdfChecks : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfChecks, LookForTheHeaderAndTheTrailer) {
    std::string path = testing::TestRoot() + "/x.pdf";
    testing::WriteFile(path, GetParam().bytes);
    EXPECT_EQ(IsCompletePdf(path), GetParam().complete);
}

// Longer than the 1024 bytes that count at the end, so a trailer written before it is out of
// reach.
const std::string kBody(3000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, PdfChecks,
    ::testing::Values(PdfCase{"Whole", "%PDF-1.7\n" + kBody + "\nstartxref\n12\n%%EOF\n", 1},
                      PdfCase{"Short", "%PDF-1startxref", 1},
                      PdfCase{"BrokenOff", "%PDF-1.7\n" + kBody, 0},
                      PdfCase{"TrailerTooFarFromTheEnd", "%PDF-1.7\nstartxref\n" + kBody, 0},
                      // "startxref" whose first byte lies 1025 bytes before the end.
                      PdfCase{"TrailerJustOutside", "%PDF-1.4" + kBody + "startxref" + std::string(1016, ' '), 0},
                      PdfCase{"TrailerJustInside", "%PDF-1.4" + kBody + "startxref" + std::string(1015, ' '), 1},
                      PdfCase{"OtherVersion", "%PDF-2.0\nstartxref\n", 0},
                      PdfCase{"HtmlErrorPage", "<html>404</html>startxref", 0},
                      PdfCase{"HeaderCut", "%PDF-", 0},
                      PdfCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfCheck, MissingFileIsNotComplete) { EXPECT_EQ(IsCompletePdf(testing::TestRoot() + "/none.pdf"), 0); }

TEST(MakeFolders, CreatesTheFoldersOfAPath) {
    std::string root = testing::TestRoot();
    EXPECT_TRUE(MakeFolders(root + "/a/b/c/file.pdf"));
    struct stat info;
    EXPECT_EQ(stat((root + "/a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The last part of the path is taken as a file name and is not created.
    EXPECT_NE(stat((root + "/a/b/c/file.pdf").c_str(), &info), 0);
    // Folders that exist already are no failure.
    EXPECT_TRUE(MakeFolders(root + "/a/b/c/other.pdf"));
    // A plain file where a folder is needed makes the call fail.
    testing::WriteFile(root + "/plain", "");
    EXPECT_FALSE(MakeFolders(root + "/plain/sub/file.pdf"));
}

}  // namespace
}  // namespace guidara
