// Images drawn by the Windows-style driver's image code on a device
// context, against ghostscript rendering the same PostScript.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/drivers/gdi/tests/surface_image.h"
#include "graphics/tests/win32_image_page.h"
#include "ps/filter_image.h"
#include "ps/opstack.h"
#include "ps/stream.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/gs_render.h"
#include "tests/image_compare/image_io.h"

using namespace gtest_graphics;
namespace fs = std::filesystem;
namespace ic = pellix::image_compare;

namespace {

// At kDpi of 72 one point is one pixel, so the page is 200 x 160 = 32000 pixels, and program
// coordinates can be read directly as pixel positions, counted from the lower left.
constexpr int kPageWidth = 200, kPageHeight = 160;  // points
constexpr int kDpi = 72;

// Sample bytes of a w x h image, n components, `bits` per component,
// rows padded to whole bytes: a pattern with edges inside and across rows.
std::string samples(int w, int h, int bits, int n, int seed = 0) {
    // The result is a PostScript hex string, ready to be spliced into a program as the data
    // source. `bits` has to divide 8 (1, 2, 4 or 8): the flush below waits for exactly 8 collected
    // bits, and a depth such as 3 would step from 6 to 9 and miss it.
    std::string hex = "<";
    const int top = (1 << bits) - 1;
    char b[3];
    for (int y = 0; y < h; ++y) {
        int acc = 0, filled = 0;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < n; ++c) {
                // With 4 bits and one component, row 0 starts 0, 10, 4, 14: x = 1 gives 3 * 37 /
                // 11 = 10, and x = 2 gives 6 * 37 / 11 = 20, which modulo 16 is 4. The string
                // therefore begins "<0a4e". Different seeds give different planes when each
                // component has its own source.
                const int v = ((x * 3 + y * 5 + c * 7 + seed) * 37 / 11) % (top + 1);
                acc = acc << bits | v;
                filled += bits;
                if (filled == 8) {
                    std::snprintf(b, sizeof b, "%02x", acc);
                    hex += b;
                    acc = filled = 0;
                }
            }
        }
        // PostScript starts every image row on a byte boundary, so leftover bits move to the high
        // end and zeros fill the rest. Three 4-bit samples 0, a, 4 become the bytes 0a 40.
        if (filled) {
            std::snprintf(b, sizeof b, "%02x", (acc << (8 - filled)) & 0xff);
            hex += b;
        }
    }
    return hex + ">";
}

// A gray 8-bit image over the whole page, so that masks and colour keys
// have something to leave alone.
std::string background() {
    // The gsave and grestore keep the page-sized scale away from the program text that callers
    // append. The 16 bytes make 4 x 4 samples, and the negative y scale in the matrix puts the
    // first four at the top of the page.
    return "gsave " + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) +
           " scale 4 4 8 [4 0 0 -4 0 4] <30607090 a0c0e0f0 50809030 c0a07040> image grestore\n";
}

// One program to be rendered by both sides.
struct ImagePeerCase {
    // Serves as the gtest parameter name and as the stem of the files written for the case, so it
    // must be unique and hold letters, digits and underscores alone.
    const char* name;
    std::string program;  // PostScript in points, origin at the lower left
    // CMYK: ghostscript converts through colour profiles unless told to
    // use the plain formula that drivers use.
    bool plain_cmyk = false;
};

// Gives each test the two renderings to compare: reference() goes through a PostScript file and
// gs, ours() through the interpreter and the device context. Both take the page size in points and
// have to be called with the same one, or the images cannot be compared pixel by pixel.
class ImagePeerBase : public Win32ImagePage {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so without gs neither the page fixture nor the directory
        // is set up and the test body does not run.
        if (!ic::gs_available()) GTEST_SKIP() << "gs not found";
        Win32ImagePage::SetUp();
        // The process id keeps test processes that run side by side from overwriting each other's
        // files. The fixture does not delete the directory, so the pictures written by keep() can
        // still be opened after the run.
        dir_ = fs::temp_directory_path() / ("image_peer_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    // gs's rendering of the program on a page of w x h points.
    ic::Image reference(const std::string& name, const std::string& program, int w, int h) {
        const fs::path ps = dir_ / (name + ".ps");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before gs is started on it. The showpage belongs here and not in the
        // shared program, because ours() reads the surface directly.
        std::ofstream(ps) << "%!PS\n" << program << "\nshowpage\n";
        ic::Image image;
        std::string error;
        // The size passed on is in pixels; multiplying before dividing by 72 keeps the integer
        // result right for other resolutions. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(ic::gs_render(ps.string(), kDpi, w * kDpi / 72, h * kDpi / 72, &image, &error)) << error;
        return image;
    }
    // Ours: the program run by the interpreter with the image code drawing
    // on an image context whose logical units are device units.
    ic::Image ours(const std::string& program, int w, int h) {
        // The page must be open before the program runs, as it supplies the context that is drawn
        // on and then read back. If there is no context, an empty image is returned instead of
        // running the program.
        Open_Page("Win32Images", Win32_Image_End, ImagePageSize{w, h, kDpi});
        if (!dc) return {};
        EXPECT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
        return pellix::gdi::testing::surface_image(*dc);
    }
    // Writes three pictures side by side for one case, for example gray8_ours.png, gray8_gs.png
    // and gray8_diff.png. A failed write does not affect the outcome of the test.
    void keep(const std::string& name, const ic::Image& a, const ic::Image& b, const ic::Image& diff) {
        std::string error;
        ic::write_png((dir_ / (name + "_ours.png")).string(), a, &error);
        ic::write_png((dir_ / (name + "_gs.png")).string(), b, &error);
        ic::write_png((dir_ / (name + "_diff.png")).string(), diff, &error);
    }
    // Holds the PostScript files for gs as well as the pictures from keep().
    fs::path dir_;
};

class ImagePeer : public ImagePeerBase, public ::testing::WithParamInterface<ImagePeerCase> {};

// Renders the case on both sides and compares the results pixel by pixel.
TEST_P(ImagePeer, MatchesGhostscript) {
    const ImagePeerCase& c = GetParam();
    // The setpagedevice line is put in front of the text for gs alone; our interpreter gets the
    // program unchanged.
    const ic::Image gs = reference(
        c.name, (c.plain_cmyk ? "<< /UseFastColor true >> setpagedevice\n" : "") + c.program, kPageWidth, kPageHeight);
    const ic::Image mine = ours(c.program, kPageWidth, kPageHeight);
    const ic::MatchResult match = ic::match_images(mine, gs, ic::MatchOptions{1, 16});
    ASSERT_TRUE(match.same_size);
    // The pictures are kept for even one differing pixel, although the next check tolerates a
    // fraction of 0.001, which is 32 pixels of a 32000-pixel page. A case can thus pass and still
    // leave files behind.
    if (match.mismatched > 0) keep(c.name, mine, gs, match.diff);
    EXPECT_LE(match.mismatch_fraction(), 0.001) << match.mismatched << " pixels differ; see " << dir_;
    // Not a blank page on both sides.
    EXPECT_GT(ic::ink_coverage(mine, 250), 0.05);
}

// Every depth fills the same 120 x 120 square with 16 x 16 samples, so the depth is what varies
// between these cases. A sample is 7.5 pixels wide, which makes every other edge fall in the
// middle of a pixel and tests the rounding.
std::string gray(int bits) {
    return "20 20 translate 120 120 scale 16 16 " + std::to_string(bits) + " [16 0 0 -16 0 16] " +
           samples(16, 16, bits, 1) + " image";
}

// The origin is moved to the page centre before `transform` and the 80 x 60 image is moved back by
// half its size after it, so rotations, mirrors and skews all act about the image's centre. Each
// of the 8 x 6 samples covers 10 x 10 points. An empty transform leaves the image upright.
std::string placed(const std::string& transform) {
    return background() + "100 80 translate " + transform +
           " -40 -30 translate 80 60 scale 8 6 8 [8 0 0 -6 0 6] " + samples(8, 6, 8, 3) +
           " false 3 colorimage";
}

// Masks and colour keys are drawn over background(), because unpainted pixels on white paper would
// hide a wrongly painted white. The shrunk cases have more samples than pixels: 150 samples on 50
// points is 3 per pixel, and 200 on 80 is 2.5. The last case uses a positive y scale in its
// matrix, so its first row lies at the bottom, unlike the others. The seeds 0, 40 and 90 make the
// three separate sources differ, so that swapped planes would show.
INSTANTIATE_TEST_SUITE_P(
    Images, ImagePeer,
    ::testing::Values(
        ImagePeerCase{"gray1", gray(1)}, ImagePeerCase{"gray2", gray(2)}, ImagePeerCase{"gray4", gray(4)},
        ImagePeerCase{"gray8", gray(8)},
        ImagePeerCase{"gray4_decode_reversed",
                 "20 20 translate 120 120 scale << /ImageType 1 /Width 16 /Height 16 /BitsPerComponent 4"
                 " /ImageMatrix [16 0 0 -16 0 16] /Decode [1 0] /DataSource " +
                     samples(16, 16, 4, 1) + " >> image"},
        ImagePeerCase{"rgb8", "10 10 translate 180 140 scale 12 10 8 [12 0 0 -10 0 10] " + samples(12, 10, 8, 3) +
                             " false 3 colorimage"},
        ImagePeerCase{"rgb4", "10 10 translate 180 140 scale 12 10 4 [12 0 0 -10 0 10] " + samples(12, 10, 4, 3) +
                             " false 3 colorimage"},
        ImagePeerCase{"rgb8_three_sources", "10 10 translate 180 140 scale 12 10 8 [12 0 0 -10 0 10] " +
                                           samples(12, 10, 8, 1, 0) + " " + samples(12, 10, 8, 1, 40) + " " +
                                           samples(12, 10, 8, 1, 90) + " true 3 colorimage"},
        ImagePeerCase{"cmyk8", "10 10 translate 180 140 scale 12 10 8 [12 0 0 -10 0 10] " + samples(12, 10, 8, 4) +
                              " false 4 colorimage",
                 true},
        ImagePeerCase{"rgb8_decode_dictionary",
                 "/DeviceRGB setcolorspace 10 10 translate 180 140 scale << /ImageType 1 /Width 12 /Height 10"
                 " /BitsPerComponent 8 /ImageMatrix [12 0 0 -10 0 10] /Decode [1 0 0 1 0.2 0.8] /DataSource " +
                     samples(12, 10, 8, 3) + " >> image"},
        ImagePeerCase{"indexed2", "[/Indexed /DeviceRGB 3 <ff0000 00c000 2040ff ffff00>] setcolorspace"
                             " 20 20 translate 160 120 scale << /ImageType 1 /Width 16 /Height 12"
                             " /BitsPerComponent 2 /ImageMatrix [16 0 0 -12 0 12] /Decode [0 3] /DataSource " +
                                 samples(16, 12, 2, 1) + " >> image"},
        ImagePeerCase{"separation4", "[/Separation /Spot /DeviceRGB {dup 0.5 mul exch 1 exch sub 0.2}] setcolorspace"
                                " 20 20 translate 160 120 scale << /ImageType 1 /Width 16 /Height 12"
                                " /BitsPerComponent 4 /ImageMatrix [16 0 0 -12 0 12] /Decode [0 1] /DataSource " +
                                    samples(16, 12, 4, 1) + " >> image"},
        ImagePeerCase{"imagemask_false", background() + "0 0.4 1 setrgbcolor 20 20 translate 160 120 scale"
                                                   " 16 12 false [16 0 0 -12 0 12] " +
                                        samples(16, 12, 1, 1) + " imagemask"},
        ImagePeerCase{"imagemask_true", background() + "1 0.2 0 setrgbcolor 20 20 translate 160 120 scale"
                                                  " 16 12 true [16 0 0 -12 0 12] " +
                                       samples(16, 12, 1, 1) + " imagemask"},
        ImagePeerCase{"type4_gray", background() + "20 20 translate 160 120 scale << /ImageType 4 /Width 16 /Height 12"
                                              " /BitsPerComponent 4 /ImageMatrix [16 0 0 -12 0 12]"
                                              " /MaskColor [3 9] /Decode [0 1] /DataSource " +
                                   samples(16, 12, 4, 1) + " >> image"},
        ImagePeerCase{"type4_rgb", background() + "/DeviceRGB setcolorspace 20 20 translate 160 120 scale"
                                             " << /ImageType 4 /Width 16 /Height 12 /BitsPerComponent 4"
                                             " /ImageMatrix [16 0 0 -12 0 12] /MaskColor [0 9 2 15 0 12]"
                                             " /Decode [0 1 0 1 0 1] /DataSource " +
                                  samples(16, 12, 4, 3) + " >> image"},
        ImagePeerCase{"placed_0", placed("")}, ImagePeerCase{"placed_30", placed("30 rotate")},
        ImagePeerCase{"placed_90", placed("90 rotate")}, ImagePeerCase{"placed_mirrored", placed("-1 1 scale")},
        ImagePeerCase{"placed_skewed", placed("[1 0 0.4 1 0 0] concat")},
        ImagePeerCase{"mask_rotated", background() + "0 0 0.6 setrgbcolor 100 80 translate 30 rotate -60 -45 translate"
                                                " 120 90 scale 16 12 true [16 0 0 -12 0 12] " +
                                     samples(16, 12, 1, 1) + " imagemask"},
        ImagePeerCase{"gray8_shrunk", "20 20 translate 50 40 scale 150 120 8 [150 0 0 -120 0 120] " +
                                     samples(150, 120, 8, 1) + " image"},
        ImagePeerCase{"rgb8_shrunk_rotated", "100 80 translate 20 rotate -40 -30 translate 80 60 scale"
                                        " 200 150 8 [200 0 0 -150 0 150] " +
                                            samples(200, 150, 8, 3) + " false 3 colorimage"},
        ImagePeerCase{"upside_down_matrix", "20 20 translate 160 120 scale 8 6 8 [8 0 0 6 0 0] " +
                                           samples(8, 6, 8, 1) + " image"}),
    [](const auto& info) { return std::string(info.param.name); });

// A photograph from the pdfTeX samples: 440 x 308 samples, baseline RGB.
const char* const kJpeg = "/usr/share/doc/texlive-doc/pdftex/samplepdftex/pic.jpg";

// Both sides decode the same file, but by different routes: gs reads it as hex text inside the
// program, while our interpreter gets a decoding filter opened from C++ and bound to a name.
TEST_F(ImagePeerBase, ARealJpegThroughDCTDecodeMatchesGhostscript) {
    if (!fs::exists(kJpeg)) GTEST_SKIP() << kJpeg << " not installed";
    const std::string place = "20 20 translate 440 308 scale 440 308 8 [440 0 0 -308 0 308] ";
    // gs reads no other file in its safe mode: the data follows the
    // program in hexadecimal.
    std::ifstream in(kJpeg, std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them it would
    // declare a function.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string hex;
    char b[3];
    for (size_t i = 0; i < data.size(); ++i) {
        // The cast matters where char is signed: a byte 0x80 would otherwise be passed as a
        // negative int, print as ffffff80 and be cut to "ff".
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(data[i]));
        hex += b;
        // Breaks the text after 40 bytes, that is 80 digits. The hex filter skips white space, so
        // the newlines do not reach the JPEG data.
        if (i % 40 == 39) hex += '\n';
    }
    // The filter starts reading right behind the colorimage line, and the ">" ends its data, so
    // that the showpage added by reference() is executed as program text again. The page of 480 x
    // 348 is the 440 x 308 image with a margin of 20 on each side, one sample to a pixel.
    const ic::Image gs = reference("jpeg",
                                   place + "currentfile /ASCIIHexDecode filter /DCTDecode filter false 3 colorimage\n" +
                                       hex + ">",
                                   480, 348);

    int file = -1;
    ASSERT_EQ(PS_file(kJpeg, "r", &file), 0);
    const int slot = DCTDecodeInit(PS_fileobject(file), 1);
    ASSERT_GE(slot, 0);
    // The filter object exists only on the C++ side, so it is pushed and given the name that the
    // program below uses.
    PS_push(PS_fileobject(slot));
    ASSERT_EQ(RunPS("/jpeg exch def"), 0);
    // The filter must stay open during this call, since colorimage pulls the samples through it
    // while drawing.
    const ic::Image mine = ours(place + "jpeg false 3 colorimage", 480, 348);
    PS_closefile(slot);

    // Two JPEG decoders may round their inverse transforms differently:
    // the image is compared by the mean of each 8 x 8 block.
    const double worst = ic::max_block_mean_difference(mine, gs, 8);
    if (worst > 3) keep("jpeg", mine, gs, ic::match_images(mine, gs).diff);
    // A negative result would slip under the upper bound, so both bounds are checked.
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 3);
    EXPECT_FALSE(MessagesContain("Prematurely EOF"));
    // Two equally blank pages would agree perfectly; this makes sure that something was drawn.
    EXPECT_GT(ic::ink_coverage(mine, 200), 0.2);
    RecordProperty("worst_block_difference", std::to_string(worst));
}

}  // namespace
