// psexport against the peers: a page of paths, clips and colours exported
// to PDF, PostScript and SVG renders in ghostscript, pdftoppm and
// rsvg-convert as psrender renders the original; qpdf checks every PDF
// and decrypts the encrypted ones with the user password.
#include <gtest/gtest.h>

#include <glob.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/full_disk.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::run_command;

namespace {

// Each pixel finds a partner of its colour one pixel away, except where
// two rasterisers round an edge apart.
constexpr double MAX_MISMATCH = 0.004;
// Real files put many curved edges on few pixels at 72 dpi.
constexpr double MAX_MISMATCH_REAL_FILES = 0.006;
constexpr int DPI = 72;

const char* const page_program = R"(%!PS-Adobe-3.0
%%Pages: 1
%%EndComments
1 0 0 setrgbcolor
100 100 moveto 300 100 lineto 300 300 lineto closepath fill
0 0 1 setrgbcolor 6 setlinewidth
newpath 420 200 80 0 360 arc stroke
gsave
  newpath 50 600 moveto 250 600 lineto 250 740 lineto 50 740 lineto closepath clip
  0 0.6 0 setrgbcolor newpath 100 650 90 0 360 arc fill
  0.2 setgray 12 setlinewidth newpath 40 560 moveto 260 760 lineto stroke
grestore
gsave
  newpath 330 500 moveto 560 500 lineto 445 700 lineto closepath
  330 640 moveto 560 640 lineto 445 440 lineto closepath eoclip
  0.9 0.5 0.1 setrgbcolor 300 420 300 300 rectfill
grestore
0 0.5 0.5 0.2 setcmykcolor 50 380 200 80 rectfill
[12 6] 0 setdash 0.5 0 0.5 setrgbcolor 4 setlinewidth 1 setlinecap
newpath 60 330 moveto 200 360 260 280 560 340 curveto stroke
[] 0 setdash 3 1 scale 0 0 0 setrgbcolor 2 setlinewidth
newpath 20 60 moveto 180 60 lineto stroke
showpage
)";

// Filling the clip path: the writer paints the box of the clip groups
// under those groups.
const char* const clip_fill_program = R"(%!PS
newpath 100 100 moveto 400 100 lineto 250 400 lineto closepath clip
newpath 200 200 moveto 500 200 lineto 500 500 lineto 200 500 lineto closepath eoclip
newpath clippath 0 0 1 setrgbcolor fill
showpage
)";

// Images of every kind the writer handles: masks (dvips draws its rules
// so), gray and Indexed palettes, RGB and CMYK samples, a colour key, and
// an image large enough to be an XObject under a rotated matrix.
const char* const image_program = R"(%!PS
%%Pages: 1
%%EndComments
gsave 0.8 0 0 setrgbcolor 60 700 translate 240 60 scale
16 4 true [16 0 0 -4 0 4] {<FFFF 8001 9FF9 FFFF>} imagemask grestore
gsave 0 0 0.6 setrgbcolor 60 660 translate 480 6 scale 1 1 true [1 0 0 -1 0 1] {<80>} imagemask grestore
gsave 60 420 translate 200 200 scale
4 4 8 [4 0 0 -4 0 4] {<00405080 90A0B0C0 D0E0F0FF 10203040>} image grestore
gsave 320 420 translate 200 200 scale
2 2 8 [2 0 0 -2 0 2] {<FF0000 00FF00 0000FF FFFF00>} false 3 colorimage grestore
gsave 60 180 translate 200 200 scale
[/Indexed /DeviceRGB 3 <FF8000 008080 400040 FFFFFF>] setcolorspace
<< /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 2 /Decode [0 3] /ImageMatrix [4 0 0 -2 0 2]
   /DataSource <1B E4> >> image grestore
gsave 320 180 translate 200 200 scale
2 2 8 [2 0 0 -2 0 2] {<00FF0000 FF000000 0000FF00 00000080>} false 4 colorimage grestore
gsave 0 0.5 0 setrgbcolor 60 40 translate 500 100 scale
/DeviceRGB setcolorspace
<< /ImageType 4 /Width 4 /Height 1 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 -1 0 1]
   /DataSource <FF0000 FFFFFF 0000FF FFFFFF> /MaskColor [255 255 255] >> image grestore
gsave 450 60 translate 30 rotate 100 50 scale
96 48 1 [96 0 0 -48 0 48] { 576 string dup 0 1 575 { dup 7 mod 0 eq { 255 } { 0 } ifelse 3 copy put pop pop } for }
image grestore
showpage
)";

// The same kinds of images with a sample for every point or two, for SVG:
// its readers smooth scaled images, which only blurs the edges of these.
const char* const svg_image_program = R"(%!PS
%%Pages: 1
%%EndComments
/row 300 string def /y 0 def
/blocks { /y y 1 add def 0 1 row length 1 sub { dup 50 idiv 70 mul y 25 idiv 40 mul add 255 and row 3 1 roll put } for row } def
gsave 60 420 translate 200 200 scale /y 0 def 100 100 8 [100 0 0 -100 0 100] { blocks 0 100 getinterval } image grestore
gsave 320 420 translate 200 200 scale /y 0 def
100 100 8 [100 0 0 -100 0 100] { blocks 0 300 getinterval } false 3 colorimage grestore
gsave 0.8 0 0 setrgbcolor 60 180 translate 240 60 scale /y 0 def
240 60 true [240 0 0 -60 0 60] { blocks 0 30 getinterval } imagemask grestore
showpage
)";

// A pdfmark form (a clipped fill, a fill and an image) defined in one
// place and shown by /SP under another matrix, as pgf's transparency
// groups and Distiller documents use them.
const char* const form_program = R"(%!PS
[ /_objdef {group} /BBox [0 0 400 400] /BP pdfmark
gsave
newpath 20 20 moveto 120 0 rlineto 0 120 rlineto -120 0 rlineto closepath clip
1 0 0 setrgbcolor 0 0 300 300 rectfill
grestore
0 0 1 setrgbcolor 160 160 60 60 rectfill
gsave 20 180 translate 120 60 scale
4 2 8 [4 0 0 -2 0 2] <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 000000> false 3 colorimage
grestore
[ /EP pdfmark
100 300 translate
[ {group} /SP pdfmark
showpage
)";

// Shadings of every type: axial and radial with stitched functions, a
// sampled function-based one, a free-form mesh given as an array.
const char* const shading_program = R"(%!PS
%%Pages: 1
%%EndComments
gsave 50 550 moveto 250 550 lineto 250 750 lineto 50 750 lineto closepath clip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 250 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill grestore
gsave 300 550 moveto 550 550 lineto 550 750 lineto 300 750 lineto closepath clip
<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [425 650 10 425 650 90] /Extend [false true]
   /Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1]
     /Functions [ << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 0] /N 1 >>
                  << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 0.5] /N 1 >> ] >> >> shfill grestore
gsave 50 300 moveto 250 300 lineto 250 500 lineto 50 500 lineto closepath clip
<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [200 0 0 200 50 300]
   /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 /DataSource <00FF FF80> >> >> shfill grestore
gsave
<< /ShadingType 4 /ColorSpace /DeviceRGB
   /DataSource [0 300 300 1 0 0  0 550 300 0 1 0  0 425 500 0 0 1] >> shfill grestore
gsave 50 50 moveto 550 50 lineto 550 250 lineto 50 250 lineto closepath clip
<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [100 0 500 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >> >> shfill grestore
showpage
)";

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = home() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

pellix::platform::RunResult run(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    return run_command(argv, std::chrono::minutes(2), capture);
}

bool have(const char* program) {
    return run({"sh", "-c", std::string("command -v ") + program}).exit_code == 0;
}

ic::Image read_image(const std::string& path) {
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_image(path, &image, &error)) << path << ": " << error;
    return image;
}

// psrender's rendering of the original, US Letter at 72 dpi.
ic::Image reference(const std::string& ps) {
    const std::string png = home() + "/reference.png";
    const auto r = run({PSRENDER_PATH, "-r", std::to_string(DPI), "-o", png, ps});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return read_image(png);
}

// ghostscript's rendering of a PDF or PostScript file, aliased, on the same page.
ic::Image gs_image(const std::string& file, const std::vector<std::string>& more = {}) {
    const std::string ppm = home() + "/gs.ppm";
    std::vector<std::string> argv{"gs",       "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
                                  "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(DPI),
                                  "-g612x792", "-dFIXEDMEDIA", "-sOutputFile=" + ppm};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(file);
    const auto r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return read_image(ppm);
}

void expect_same(const ic::Image& ours, const ic::Image& reference, const std::string& what,
                 double max_mismatch = MAX_MISMATCH) {
    ASSERT_EQ(ours.width, reference.width) << what;
    ASSERT_EQ(ours.height, reference.height) << what;
    const ic::MatchResult m = ic::match_images(ours, reference);
    EXPECT_LT(m.mismatch_fraction(), max_mismatch) << what << ": " << m.mismatched << " pixels";
    // A blank page would match a blank reference: the page has ink.
    EXPECT_GT(ic::ink_coverage(ours, 250), 0.01) << what;
}

std::string psexport(const std::vector<std::string>& options, const std::string& out, const std::string& in,
                     int expected_exit = 0) {
    std::vector<std::string> argv{PSEXPORT_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-o", out, in});
    const auto r = run(argv);
    EXPECT_EQ(r.exit_code, expected_exit) << r.output;
    return r.output;
}

class PsexportPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("gs") || !have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "gs, qpdf and pdftoppm are needed";
        // The pages compared are US Letter, whatever paper this machine's TeX has.
        pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
        original = write_file("page.ps", page_program);
        clip_fill = write_file("clip-fill.ps", clip_fill_program);
    }
    std::string original, clip_fill;
};

TEST_F(PsexportPeer, PdfRendersLikeTheOriginal) {
    const ic::Image expected = reference(original);
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool poppler;  // poppler turns CMYK into RGB its own way, not PostScript's
    } cases[] = {
        {"compressed.pdf", {}, true},
        {"plain.pdf", {"-f", "0x100"}, true},
        {"cmyk.pdf", {"-f", "0x8109"}, false},
    };
    for (const auto& c : cases) {
        const std::string pdf = home() + "/" + c.name;
        psexport(c.options, pdf, original);
        const auto check = run({"qpdf", "--check", pdf});
        EXPECT_EQ(check.exit_code, 0) << c.name << ": " << check.output;
        expect_same(gs_image(pdf), expected, std::string(c.name) + " in gs");
        if (!c.poppler) continue;
        const auto poppler = run({"pdftoppm", "-r", std::to_string(DPI), "-aa", "no", "-aaVector", "no", "-singlefile",
                                  pdf, home() + "/poppler"});
        ASSERT_EQ(poppler.exit_code, 0) << poppler.output;
        expect_same(read_image(home() + "/poppler.ppm"), expected, std::string(c.name) + " in pdftoppm");
    }
}

TEST_F(PsexportPeer, TheFilledClipPathMatchesInEveryFormat) {
    const ic::Image expected = reference(clip_fill);
    for (const char* name : {"clip.pdf", "clip.ps"}) {
        const std::string out = home() + "/" + name;
        psexport({}, out, clip_fill);
        expect_same(gs_image(out), expected, name);
    }
    const std::string svg = home() + "/clip.svg";
    psexport({"-f", "0x100"}, svg, clip_fill);
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string png = home() + "/clip-svg.png";
    ASSERT_EQ(run({"rsvg-convert", "-w", "612", "-h", "792", "-b", "white", "-o", png, svg}).exit_code, 0);
    EXPECT_LT(ic::max_block_mean_difference(read_image(png), expected, 8), 48.0);
}

// Illustrator files Debian ships with Tk: their procedure sets, saves and
// restores around the page, exported and drawn by gs as gs draws the
// original on the same page.
TEST_F(PsexportPeer, RealEpsFilesExportAsGsDrawsThem) {
    glob_t found{};
    glob("/usr/share/tcltk/tk*/images/*.eps", 0, nullptr, &found);
    std::vector<std::string> files(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    if (files.empty()) GTEST_SKIP() << "no EPS files of Tk are installed";
    for (const std::string& eps : files) {
        const std::string pdf = home() + "/real.pdf";
        psexport({}, pdf, eps);
        const auto check = run({"qpdf", "--check", pdf});
        EXPECT_EQ(check.exit_code, 0) << eps << ": " << check.output;
        expect_same(gs_image(pdf), gs_image(eps), eps, MAX_MISMATCH_REAL_FILES);
    }
}

// A dvips document whose Type 1 fonts redefine internaldict: the writer's
// own procedures still reach the document file at the end.
TEST_F(PsexportPeer, DvipsDocumentsKeepTheInformationDictionary) {
    if (!have("tex") || !have("dvips")) GTEST_SKIP() << "tex and dvips are needed";
    const auto typeset = run({"sh", "-c", "cd '" + home() + "' && tex -interaction=batchmode story '\\end' && "
                                          "dvips -q -o story.ps story.dvi"});
    ASSERT_EQ(typeset.exit_code, 0) << typeset.output;
    const std::string pdf = home() + "/story.pdf";
    const std::string printed = psexport({}, pdf, home() + "/story.ps");
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
    const auto check = run({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_NE(run({"qpdf", "--show-object=1", pdf}).output.find("/Producer (Pellix)"), std::string::npos);
    EXPECT_GT(ic::ink_coverage(gs_image(pdf), 128), 0.005);
}

TEST_F(PsexportPeer, EncryptedPdfOpensWithTheUserPassword) {
    const std::string pdf = home() + "/locked.pdf";
    psexport({"--user", "reader", "--owner", "author", "--permissions", "-44"}, pdf, original);
    EXPECT_NE(run({"qpdf", "--check", pdf}).exit_code, 0) << "opened without a password";
    const auto shown = run({"qpdf", "--password=reader", "--show-encryption", pdf});
    EXPECT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_NE(shown.output.find("R = 2"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("P = -44"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Supplied password is user password"), std::string::npos) << shown.output;
    EXPECT_EQ(run({"qpdf", "--password=author", "--check", pdf}).exit_code, 0);
    // No string in the document is left unencrypted for a reader to garble.
    const auto info = run({"qpdf", "--password=reader", "--show-object=1", pdf});
    EXPECT_EQ(info.output.find("/Producer <"), std::string::npos) << info.output;
    const std::string plain = home() + "/unlocked.pdf";
    const auto decrypted = run({"qpdf", "--password=reader", "--decrypt", pdf, plain});
    ASSERT_EQ(decrypted.exit_code, 0) << decrypted.output;
    const ic::Image expected = reference(original);
    expect_same(gs_image(plain), expected, "decrypted");
    expect_same(gs_image(pdf, {"-sPDFPassword=reader"}), expected, "encrypted in gs");
}

TEST_F(PsexportPeer, ImagesRenderLikeTheOriginalInEveryFormat) {
    const std::string images = write_file("images.ps", image_program);
    const ic::Image expected = reference(images);
    // gs only: poppler turns the CMYK image into RGB its own way.
    for (const char* name : {"images-out.pdf", "images-out.ps"}) {
        const std::string out = home() + "/" + name;
        psexport({}, out, images);
        expect_same(gs_image(out), expected, name);
    }
    EXPECT_EQ(run({"qpdf", "--check", home() + "/images-out.pdf"}).exit_code, 0);

    // Encrypted, the image data decrypt with their objects' keys.
    const std::string locked = home() + "/images-locked.pdf";
    psexport({"--user", "u", "--owner", "o"}, locked, images);
    expect_same(gs_image(locked, {"-sPDFPassword=u"}), expected, "encrypted images");

    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string fine = write_file("fine-images.ps", svg_image_program);
    const std::string svg = home() + "/images-out.svg";
    psexport({"-f", "0x100"}, svg, fine);
    const std::string png = home() + "/images-svg.png";
    ASSERT_EQ(run({"rsvg-convert", "-w", "612", "-h", "792", "-b", "white", "-o", png, svg}).exit_code, 0);
    const ic::Image ours = read_image(png);
    EXPECT_LT(ic::max_block_mean_difference(ours, reference(fine), 8), 48.0);
    EXPECT_GT(ic::ink_coverage(ours, 250), 0.1);
}

// ImageType 3 images (a mask of its own resolution with each, as
// CorelDRAW's gradients come) over a light grey page: the page shows
// through where the mask hides the image, as gs draws the original. The
// PDF and SVG pages painted the masked-out samples too.
TEST_F(PsexportPeer, MaskedImagesExportThroughTheirMasks) {
    const std::string masked = write_file("masked.ps", R"(%!PS
0.9 setgray 0 0 612 792 rectfill /DeviceRGB setcolorspace
% Blocks of 12 samples: 4 x 4 colours, and a mask of 8 x 8 blocks at twice
% the image's resolution.
/colors <FF0000 00FF00 0000FF 202020 FF0000 00FF00 0000FF 202020
         C0C000 00C0C0 C000C0 000000 C0C000 00C0C0 C000C0 000000> def
/data 48 48 mul 3 mul string def
0 1 47 { /y exch def 0 1 47 { /x exch def
  data y 48 mul x add 3 mul colors x 12 idiv y 12 idiv 4 mul add 3 mul 3 getinterval putinterval } for } for
/pattern <F0F0F0F00F0F0F3C> def
/bit { 12 idiv pattern exch get exch 12 idiv 7 exch sub neg bitshift 1 and } def
/mask 96 12 mul string def
0 1 95 { /y exch def 0 1 11 { /b exch def
  0 0 1 7 { /i exch def 1 bitshift b 8 mul i add y bit or } for
  mask y 12 mul b add 3 -1 roll put } for } for
/masked { /decode exch def << /ImageType 3 /InterleaveType 3
  /MaskDict << /ImageType 1 /Width 96 /Height 96 /BitsPerComponent 1 /ImageMatrix [96 0 0 -96 0 96]
    /Decode decode /DataSource mask >>
  /DataDict << /ImageType 1 /Width 48 /Height 48 /BitsPerComponent 8 /ImageMatrix [48 0 0 -48 0 48]
    /Decode [0 1 0 1 0 1] /DataSource data >> >> image } def
gsave 72 400 translate 192 192 scale [0 1] masked grestore
gsave 320 400 translate 192 192 scale [1 0] masked grestore
showpage
)");
    const ic::Image expected = gs_image(masked);
    const std::string pdf = home() + "/masked-out.pdf";
    psexport({}, pdf, masked);
    EXPECT_EQ(run({"qpdf", "--check", pdf}).exit_code, 0);
    expect_same(gs_image(pdf), expected, "masked images in gs");
    const auto poppler = run({"pdftoppm", "-r", std::to_string(DPI), "-aa", "no", "-aaVector", "no", "-singlefile",
                              pdf, home() + "/masked-poppler"});
    ASSERT_EQ(poppler.exit_code, 0) << poppler.output;
    expect_same(read_image(home() + "/masked-poppler.ppm"), expected, "masked images in pdftoppm");
    // Encrypted, the mask's data decrypt with its own object's key.
    const std::string locked = home() + "/masked-locked.pdf";
    psexport({"--user", "u", "--owner", "o"}, locked, masked);
    expect_same(gs_image(locked, {"-sPDFPassword=u"}), expected, "encrypted masked images");

    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string svg = home() + "/masked-out.svg";
    psexport({"-f", "0x100"}, svg, masked);
    const std::string png = home() + "/masked-svg.png";
    ASSERT_EQ(run({"rsvg-convert", "-w", "612", "-h", "792", "-b", "white", "-o", png, svg}).exit_code, 0);
    // rsvg-convert smooths the scaled samples' edges: block means.
    EXPECT_LT(ic::max_block_mean_difference(read_image(png), expected, 8), 48.0);
}

// An image drawn twice on an SVG page shares one PNG file: the second
// copy the writer made is removed again. Behind the tools' safe mode the
// removal was refused as a document's, with an error asking to retry,
// and the copy stayed beside the page.
TEST_F(PsexportPeer, ARepeatedSvgImageSharesOneFile) {
    const std::string twice = write_file("twice.ps", "%!PS\n"
        "/im { gsave translate 100 100 scale 2 2 8 [2 0 0 -2 0 2] <00FF80C0> image grestore } def\n"
        "50 50 im 300 300 im showpage\n");
    const std::string svg = home() + "/twice.svg";
    const std::string messages = psexport({"-f", "0x100"}, svg, twice);
    EXPECT_EQ(messages.find("delete"), std::string::npos) << messages;
    std::ifstream in(svg);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t shared = 0;
    for (size_t at = page.find("twice_x1.png"); at != std::string::npos; at = page.find("twice_x1.png", at + 1))
        ++shared;
    EXPECT_EQ(shared, 2u) << page;
    EXPECT_FALSE(std::filesystem::exists(home() + "/twice_x2.png"));
}

// gs's own PDF of the file is the reference: its raster devices hide
// pdfmark, so they draw the form where it is defined instead.
TEST_F(PsexportPeer, PdfmarkFormsShowWhereTheirSpShowsThem) {
    const std::string forms = write_file("forms.ps", form_program);
    const std::string gs_pdf = home() + "/forms-gs.pdf";
    ASSERT_EQ(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + gs_pdf, forms})
                  .exit_code,
              0);
    const ic::Image expected = gs_image(gs_pdf);
    expect_same(reference(forms), expected, "psrender");
    const std::string pdf = home() + "/forms-out.pdf";
    psexport({}, pdf, forms);
    EXPECT_EQ(run({"qpdf", "--check", pdf}).exit_code, 0);
    expect_same(gs_image(pdf), expected, "forms-out.pdf");
}

// JPEG data reach the PDF as they were: pdfimages lists the image as jpeg
// and extracts the very bytes the page description held.
TEST_F(PsexportPeer, JpegImagesPassThrough) {
    if (!have("pdfimages")) GTEST_SKIP() << "pdfimages is needed";
    const std::string jpeg = home() + "/photo.jpg";
    const auto made = run({"/usr/bin/python3", "-c",
                           "import sys\nfrom PIL import Image\nim = Image.new('RGB', (64, 48))\n"
                           "im.putdata([(x * 4, y * 5, 128) for y in range(48) for x in range(64)])\n"
                           "im.save(sys.argv[1], quality=80)",
                           jpeg});
    if (made.exit_code != 0) GTEST_SKIP() << "Python's PIL is needed: " << made.output;
    const std::string program = write_file("photo.ps", "%!PS\n100 400 translate 320 240 scale 64 48 8 "
                                                       "[64 0 0 -48 0 48] (" + jpeg + ") (r) file /DCTDecode filter "
                                                       "false 3 colorimage showpage\n");
    const std::string pdf = home() + "/photo.pdf";
    psexport({}, pdf, program);
    const auto listed = run({"pdfimages", "-list", pdf});
    EXPECT_NE(listed.output.find("jpeg"), std::string::npos) << listed.output;
    ASSERT_EQ(run({"pdfimages", "-j", pdf, home() + "/extracted"}).exit_code, 0);
    std::ifstream a(jpeg, std::ios::binary), b(home() + "/extracted-000.jpg", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string extracted((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(extracted, original);
}

// Beamer's icon of a book: an EPS file from TeX Live with a colour image
// in ASCII85 and run-length encoded rows.
TEST_F(PsexportPeer, TexLiveEpsImagesExportAsGsDrawsThem) {
    if (!have("kpsewhich")) GTEST_SKIP() << "kpsewhich is needed";
    for (const char* name : {"beamericonbook.eps"}) {
        const auto found = run({"kpsewhich", name});
        std::string eps = found.output.substr(0, found.output.find('\n'));
        if (found.exit_code != 0 || eps.empty()) GTEST_SKIP() << name << " is not installed";
        // Scaled up, so that the icon's pixels are more than their edges.
        const std::string program = write_file("icon.ps", "%!PS\n100 100 translate 8 8 scale (" + eps + ") run\n");
        const std::string pdf = home() + "/icon.pdf";
        psexport({}, pdf, program);
        EXPECT_EQ(run({"qpdf", "--check", pdf}).exit_code, 0) << name;
        expect_same(gs_image(pdf), gs_image(program, {"--permit-file-read=" + eps}), name, MAX_MISMATCH_REAL_FILES);
    }
}

// dvips draws rules as one-dot image masks; they reach the export.
TEST_F(PsexportPeer, DvipsRulesReachTheExport) {
    if (!have("tex") || !have("dvips")) GTEST_SKIP() << "tex and dvips are needed";
    write_file("rules.tex", "\\nopagenumbers\\hrule height 20pt width 300pt\\vskip 20pt"
                            "\\hbox{\\vrule height 100pt width 30pt\\hskip 50pt\\vrule height 60pt width 80pt}\\end\n");
    const auto typeset = run({"sh", "-c", "cd '" + home() + "' && tex -interaction=batchmode rules && "
                                          "dvips -q -o rules.ps rules.dvi"});
    ASSERT_EQ(typeset.exit_code, 0) << typeset.output;
    const std::string ps = home() + "/rules.ps";
    const ic::Image expected = gs_image(ps);
    EXPECT_GT(ic::ink_coverage(expected, 128), 0.01);
    for (const char* name : {"rules.pdf", "rules-out.ps"}) {
        const std::string out = home() + "/" + name;
        psexport({}, out, ps);
        expect_same(gs_image(out), expected, name);
    }
}

// LaTeX's sample through dvips: every font embedded as a Type 1 subset,
// the text read back from the PDF and from the PostScript, and the first
// page as close to psrender's rendering as gs's rendering of the original.
TEST_F(PsexportPeer, DvipsTextStaysTextWithSubsetFonts) {
    for (const char* program : {"latex", "dvips", "pdffonts", "pdftotext"})
        if (!have(program)) GTEST_SKIP() << program << " is needed";
    const auto typeset = run({"sh", "-c", "cd '" + home() + "' && latex -interaction=batchmode sample2e.tex && "
                                          "dvips -q -Ppdf -o sample2e.ps sample2e.dvi"});
    ASSERT_EQ(typeset.exit_code, 0) << typeset.output;
    const std::string ps = home() + "/sample2e.ps";
    const std::string pdf = home() + "/sample2e.pdf", ps_out = home() + "/sample2e-out.ps";
    psexport({}, pdf, ps);
    psexport({}, ps_out, ps);

    const auto fonts = run({"pdffonts", pdf});
    ASSERT_EQ(fonts.exit_code, 0) << fonts.output;
    int listed = 0;
    for (size_t at = fonts.output.find('+'); at != std::string::npos; at = fonts.output.find('+', at + 1)) {
        const std::string line = fonts.output.substr(at, fonts.output.find('\n', at) - at);
        EXPECT_NE(line.find("Type 1 "), std::string::npos) << line;
        EXPECT_NE(line.find("yes yes"), std::string::npos) << line;
        ++listed;
    }
    EXPECT_GE(listed, 8) << fonts.output;
    EXPECT_NE(fonts.output.find("+CMR10 "), std::string::npos) << fonts.output;
    const auto check = run({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exit_code, 0) << check.output;

    // With ToUnicode maps (flags 0x4000) the ligature fi comes back as its letters.
    const std::string mapped = home() + "/sample2e-cmaps.pdf";
    psexport({"-f", "0x4109"}, mapped, ps);
    const auto mapped_fonts = run({"pdffonts", mapped});
    const size_t cmr10 = mapped_fonts.output.find("+CMR10 ");
    ASSERT_NE(cmr10, std::string::npos) << mapped_fonts.output;
    const std::string cmr10_line = mapped_fonts.output.substr(cmr10, mapped_fonts.output.find('\n', cmr10) - cmr10);
    EXPECT_NE(cmr10_line.find("yes yes yes"), std::string::npos) << cmr10_line;
    const auto mapped_text = run({"pdftotext", mapped, "-"});
    EXPECT_NE(mapped_text.output.find("example input file."), std::string::npos) << mapped_text.output;
    EXPECT_EQ(run({"qpdf", "--check", mapped}).exit_code, 0);

    // Encrypted: font programs and maps are streams of their objects too.
    const std::string locked = home() + "/sample2e-locked.pdf";
    psexport({"-f", "0x4109", "--user", "pw", "--owner", "own"}, locked, ps);
    EXPECT_EQ(run({"qpdf", "--password=pw", "--check", locked}).exit_code, 0);
    const auto locked_text = run({"pdftotext", "-upw", "pw", locked, "-"});
    EXPECT_NE(locked_text.output.find("example input file."), std::string::npos) << locked_text.output;
    EXPECT_NE(run({"pdffonts", "-upw", "pw", locked}).output.find("yes yes yes"), std::string::npos);

    const auto pdf_text = run({"pdftotext", pdf, "-"});
    const auto ps_text = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                              "-sOutputFile=-", ps_out});
    for (const auto* text : {&pdf_text.output, &ps_text.output})
        for (const char* phrase : {"An Example Document", "Ordinary Text", "how to produce a simple document"})
            EXPECT_NE(text->find(phrase), std::string::npos) << phrase << " in:\n" << *text;

    const std::string png = home() + "/sample2e.png";
    const auto rendered = run({PSRENDER_PATH, "-r", std::to_string(DPI), "-p", "1", "-o", png, ps});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.output;
    const ic::Image expected = read_image(png);
    const std::vector<std::string> first_page{"-dFirstPage=1", "-dLastPage=1"};
    const double baseline = ic::match_images(gs_image(ps, first_page), expected).mismatch_fraction();
    for (const std::string& out : {pdf, ps_out}) {
        const ic::Image ours = gs_image(out, first_page);
        EXPECT_LT(ic::match_images(ours, expected).mismatch_fraction(), baseline + 0.005) << out;
        EXPECT_GT(ic::ink_coverage(ours, 128), 0.02) << out;
    }
}

TEST_F(PsexportPeer, ShadingsRenderLikeTheOriginalInEveryFormat) {
    const std::string shadings = write_file("shadings.ps", shading_program);
    const ic::Image expected = reference(shadings);
    for (const char* name : {"shadings-out.pdf", "shadings-out.ps"}) {
        const std::string out = home() + "/" + name;
        psexport({}, out, shadings);
        expect_same(gs_image(out), expected, name);
    }
    const std::string pdf = home() + "/shadings-out.pdf";
    EXPECT_EQ(run({"qpdf", "--check", pdf}).exit_code, 0);
    const auto poppler = run({"pdftoppm", "-r", std::to_string(DPI), "-aa", "no", "-aaVector", "no", "-singlefile", pdf,
                              home() + "/shadings-poppler"});
    ASSERT_EQ(poppler.exit_code, 0) << poppler.output;
    expect_same(read_image(home() + "/shadings-poppler.ppm"), expected, "shadings in pdftoppm");
    // Encrypted, the mesh and sampled-function streams decrypt (poppler:
    // gs 10.0 reads an encrypted sampled function of a shading wrongly,
    // while qpdf's decrypted copy of the same file draws right in gs).
    const std::string locked = home() + "/shadings-locked.pdf";
    psexport({"--user", "u", "--owner", "o"}, locked, shadings);
    const auto unlocked = run({"pdftoppm", "-upw", "u", "-r", std::to_string(DPI), "-aa", "no", "-aaVector", "no",
                               "-singlefile", locked, home() + "/shadings-locked"});
    ASSERT_EQ(unlocked.exit_code, 0) << unlocked.output;
    expect_same(read_image(home() + "/shadings-locked.ppm"), expected, "encrypted shadings");
    const std::string decrypted = home() + "/shadings-decrypted.pdf";
    ASSERT_EQ(run({"qpdf", "--password=u", "--decrypt", locked, decrypted}).exit_code, 0);
    expect_same(gs_image(decrypted), expected, "decrypted shadings");

    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string svg = home() + "/shadings-out.svg";
    psexport({"-f", "0x100"}, svg, shadings);
    const std::string png = home() + "/shadings-svg.png";
    ASSERT_EQ(run({"rsvg-convert", "-w", "612", "-h", "792", "-b", "white", "-o", png, svg}).exit_code, 0);
    EXPECT_LT(ic::max_block_mean_difference(read_image(png), expected, 8), 48.0);
}

TEST_F(PsexportPeer, PostScriptRendersLikeTheOriginal) {
    const std::string ps = home() + "/out.ps";
    psexport({}, ps, original);
    expect_same(gs_image(ps), reference(original), "PostScript output");
}

TEST_F(PsexportPeer, SvgParsesAndRenders) {
    const std::string svg = home() + "/out.svg";
    psexport({"-f", "0x100"}, svg, original);
    const auto parsed = run({"/usr/bin/python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])", svg});
    EXPECT_EQ(parsed.exit_code, 0) << parsed.output;
    // The file named is the file written, compressed only when named
    // .svgz, whatever the compression flag.
    psexport({}, home() + "/named.svg", original);
    EXPECT_EQ(run({"cmp", home() + "/named.svg", svg}).exit_code, 0);
    EXPECT_FALSE(std::ifstream(home() + "/named.svgz").good());
    psexport({"-f", "0x100"}, home() + "/packed.svgz", original);
    EXPECT_EQ(run({"sh", "-c", "gzip -dc '" + home() + "/packed.svgz' | cmp - '" + svg + "'"}).exit_code, 0);
    EXPECT_FALSE(std::ifstream(home() + "/packed.svg").good());
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string png = home() + "/svg.png";
    const auto r = run({"rsvg-convert", "-w", "612", "-h", "792", "-b", "white", "-o", png, svg});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // rsvg-convert always antialiases: compare block means, not pixels.
    const ic::Image ours = read_image(png);
    const ic::Image expected = reference(original);
    EXPECT_LT(ic::max_block_mean_difference(ours, expected, 8), 48.0);
    EXPECT_GT(ic::ink_coverage(ours, 250), 0.01);
}

// An HTML export of a file that never says how many pages it has: the
// index page lists every page the export wrote.
TEST_F(PsexportPeer, TheIndexPageListsEveryPageWithoutAPagesComment) {
    const std::string three = write_file("three.ps", "%!PS\n100 700 50 50 rectfill showpage\n"
                                                     "200 700 50 50 rectfill showpage\n300 700 50 50 rectfill showpage\n");
    psexport({"-f", "0x100"}, home() + "/three.html", three);
    std::ifstream in(home() + "/three_toc.html");
    const std::string index((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* page : {"<a href=\"three.svg\" target=\"rod2ire-main\">1</a>",
                             "<a href=\"three_p1.svg\" target=\"rod2ire-main\">2</a>",
                             "<a href=\"three_p2.svg\" target=\"rod2ire-main\">3</a>"})
        EXPECT_NE(index.find(page), std::string::npos) << page << " in:\n" << index;
}

// A file that shows no page exports nothing: no SVG without its <svg>
// element, no PDF without a page; the older export stays.
TEST_F(PsexportPeer, AFileThatMakesNoPageWritesNothing) {
    const std::string empty = write_file("empty.ps", "%!PS\n");
    const std::string quiet = write_file("quiet.ps", "%!PS\n1 2 add pop 100 100 moveto\n");
    for (const std::string& in : {empty, quiet}) {
        for (const char* name : {"none.svg", "none.pdf", "none.ps"}) {
            SCOPED_TRACE(in + " to " + name);
            const std::string out = home() + "/" + name;
            std::ofstream(out) << "older export\n";
            const std::string printed = psexport({}, out, in, 1);
            EXPECT_NE(printed.find("psexport: " + in + " makes no page; nothing was written"), std::string::npos)
                << printed;
            std::ifstream kept(out);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "older export\n");
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(home()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".export-")) << entry.path();
}

// An export onto a disk that fills up on its way fails with the cause;
// the older export stays as it was, every page of it.
TEST_F(PsexportPeer, AnExportOntoAFullDiskKeepsTheOlderFilesAndSaysWhy) {
    std::string pages = "%!PS\n";
    for (int page = 0; page < 4; ++page) {
        for (int i = 0; i < 1500; ++i)
            pages += std::to_string(i % 7 / 7.0) + " setgray " + std::to_string(i % 500) + " " +
                     std::to_string(i % 700) + " 13 17 rectfill\n";
        pages += "showpage\n";
    }
    const std::string in = write_file("pages.ps", pages);
    const std::string folder = home() + "/full";
    const std::map<std::string, std::string> older[] = {
        {{"pages.pdf", "%PDF-1.4 older export\n"}},
        {{"pages.svg", "<svg>older page 1</svg>\n"}, {"pages_p1.svg", "<svg>older page 2</svg>\n"}},
    };
    for (const auto& files : older) {
        const std::string out = folder + "/" + files.begin()->first;
        SCOPED_TRACE(out);
        std::string why;
        const auto run = pellix::testing::Run_On_A_Full_Disk(folder, files, 8192, {PSEXPORT_PATH, "-o", out, in}, {}, &why);
        if (!run) GTEST_SKIP() << why;
        EXPECT_EQ(run->exit_code, 1) << run->output;
        EXPECT_NE(run->output.find("psexport: cannot write " + out + ": disk full (No space left on device)"), std::string::npos)
            << run->output;
        EXPECT_EQ(run->after, files);
    }
}

TEST_F(PsexportPeer, AnOutputThatCannotBeCreatedEndsTheExport) {
    const std::string out = home() + "/no/such/folder/out.pdf";
    const std::string printed = psexport({}, out, original, 1);
    EXPECT_NE(printed.find("psexport: cannot create " + out), std::string::npos) << printed;
}

}  // namespace
