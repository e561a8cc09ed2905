// Paths, clips and colours as PDF operators and SVG elements: what is
// written, and that nothing is written twice while it stays in force.
#include <gtest/gtest.h>

#include <string>

#include "graphics/drivers/driver_params.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using PathTest = WriterTest;

// The path is left unpainted and ends in a space, so that a painting or clipping operator can be
// appended directly.
const char* const square = "newpath 10 10 moveto 110 10 lineto 110 110 lineto 10 110 lineto closepath ";

// The expected text is compared with the start of the content, so the colour operator has to come
// before the path.
struct ColorCase {
    const char* ps;
    int flags;  // AllFlags beyond font embedding
    const char* expected;
};

// For 0.1 0.2 0.3 0.4 the RGB kept is 1 - (ink + black), that is 0.5 0.4 0.3. Going back, the inks
// are 0.5 0.6 0.7; their minimum 0.5 becomes black and is taken off each, giving 0 0.1 0.2 0.5. A
// negative inverts before the conversion: gray 0.25 becomes 0.75, which is black 0.25.
TEST_F(PathTest, ColoursInTheModelTheSettingsAsk) {
    const int cmyk = 0x8000, negative = 0x1000;
    const ColorCase cases[] = {
        {"0.5 setgray", 0, "0.5 g\r\n"},
        {"1 0 0 setrgbcolor", 0, "1 0 0 rg\r\n"},
        {"1 0 0 setrgbcolor", cmyk, "0 1 1 0 k\r\n"},
        // The graphics state keeps colours as RGB: CMYK comes back with
        // full black generation.
        {"0.1 0.2 0.3 0.4 setcmykcolor", cmyk, "0 0.1 0.2 0.5 k\r\n"},
        {"0 1 0 0 setcmykcolor", cmyk, "0 1 0 0 k\r\n"},
        {"1 0 0 setrgbcolor", negative, "0 1 1 rg\r\n"},
        {"0.25 setgray", negative | cmyk, "0 0 0 0.25 k\r\n"},
    };
    for (const ColorCase& c : cases) {
        PDFWrite_SetParam("AllFlags", 0x100 | c.flags);
        const std::string content = PdfContent(std::string(c.ps) + " " + square + "fill");
        EXPECT_EQ(content.rfind(c.expected, 0), 0u) << c.ps << " / " << c.flags << ":\n" << content;
    }
}

TEST_F(PathTest, AColourIsWrittenOnlyWhenItChanges) {
    const std::string content = PdfContent(std::string("0 0 1 setrgbcolor ") + square + "fill " + square + "fill " +
                                           square + "stroke " + square + "fill");
    // PDF keeps separate colours for filling (rg) and stroking (RG). The stroke between the second
    // and third fill must therefore not cause rg to be written again.
    EXPECT_EQ(Occurrences(content, " rg\r\n"), 1u);
    EXPECT_EQ(Occurrences(content, "0 0 1 RG\r\n"), 1u);
    EXPECT_EQ(Occurrences(content, "f\r\n"), 3u);
}

TEST_F(PathTest, LineParametersFollowTheStroke) {
    const std::string content = PdfContent(std::string("3 setlinewidth 1 setlinecap 2 setlinejoin 4 setmiterlimit "
                                                       "[4 2] 1 setdash ") +
                                           square + "stroke " + square + "stroke");
    // The whole content is compared, so it also shows that the default black is not written and
    // that the second stroke repeats none of the parameters. They come out in the writer's own
    // order, with the miter limit before cap and join, not in the order they were set.
    EXPECT_EQ(content,
              "3 w\r\n4 M\r\n1 J\r\n2 j\r\n[4 2 ]1 d\r\n"
              "10 10 m\r\n110 10 l\r\n110 110 l\r\n10 110 l\r\nh\r\nS\r\n"
              "10 10 m\r\n110 10 l\r\n110 110 l\r\n10 110 l\r\nh\r\nS\r\n");
}

TEST_F(PathTest, AClipIsWrittenOnceWhileItHolds) {
    const std::string content =
        PdfContent(std::string(square) + "clip newpath 0 0 50 50 rectfill 60 60 20 20 rectfill initclip 0 0 5 5 rectfill");
    // The clip sits inside a q because PDF can only shrink a clip; getting the wider one back
    // takes the matching Q.
    EXPECT_EQ(content.rfind("q\r\n10 10 m\r\n110 10 l\r\n110 110 l\r\n10 110 l\r\nh\r\nW n\r\n0 0 m\r\n", 0), 0u)
        << content;
    EXPECT_EQ(Occurrences(content, "W n"), 1u);
    // The clip ends before the square painted after initclip.
    EXPECT_NE(content.find("Q\r\n0 0 m\r\n5 0 l\r\n"), std::string::npos) << content;
}

TEST_F(PathTest, ClipGroupsOfEachRule) {
    EXPECT_NE(PdfContent(std::string(square) + "eoclip 0 0 5 5 rectfill").find("h\r\nW* n\r\n"), std::string::npos);
    // Two clips with different rules cannot be joined into one path. Each is written with its own
    // operator, and PDF intersects them in turn. The second path was not closed, so it has no h.
    const std::string two = PdfContent(std::string(square) + "clip newpath 0 0 moveto 50 0 lineto 0 50 lineto eoclip "
                                       "newpath 0 0 5 5 rectfill");
    EXPECT_NE(two.find("h\r\nW n\r\n0 0 m\r\n50 0 l\r\n0 50 l\r\nW* n\r\n"), std::string::npos) << two;
}

TEST_F(PathTest, InitgraphicsEndsTheClipBeforeTheNextPainting) {
    // initgraphics resets the matrix as well as the clip. The one set afterwards turns points into
    // thousandths of an inch with the top edge at 0: 792 * 1000 / 72 - 11000 = 0. With it, 200 200
    // is again written as 200 200.
    const std::string content = PdfContent(std::string(square) + "clip newpath 0 0 50 50 rectfill initgraphics "
                                           "[1000 72 div 0 0 1000 72 div 0 -11000] setmatrix 200 200 5 5 rectfill");
    const size_t after = content.find("200 200 m");
    ASSERT_NE(after, std::string::npos);
    // As many Q as q before the painting means that no clip is still open there.
    EXPECT_EQ(Occurrences(content.substr(0, after), "q\r\n"), Occurrences(content.substr(0, after), "Q\r\n"))
        << content;
}

TEST_F(PathTest, AStrokeUnderAnUnevenScaleUsesItsPen) {
    const std::string content = PdfContent("2 1 scale newpath 0 0 moveto 50 50 lineto stroke");
    // The width is the mean scale, sqrt(2 * 1) = 1.4142, and the matrix holds the pen's shape with
    // determinant 1. Together they give a pen 2 wide and 1 high. The path is divided by that
    // matrix: the end point 100 50 becomes 100 / 1.4142 and 50 / 0.70711, both 70.711.
    EXPECT_EQ(content, "1.4142 w\r\nq\r\n1.4142 0 0 0.70711 0 0 cm\r\n0 0 m\r\n70.711 70.711 l\r\nS\r\nQ\r\n");
    // A uniform scale and a mirror keep the pen round.
    EXPECT_EQ(PdfContent("2 2 scale newpath 0 0 moveto 50 0 lineto stroke").rfind("2 w\r\n0 0 m\r\n", 0), 0u);
    EXPECT_EQ(PdfContent("-1 1 scale newpath 0 0 moveto -50 0 lineto stroke").find("cm"), std::string::npos);
    // A zero scale leaves no matrix that could be inverted for the path, so the pen is rounded
    // with a warning instead.
    EXPECT_EQ(PdfContent("1 0 scale newpath 0 0 moveto 50 0 lineto stroke").find("cm"), std::string::npos);
    EXPECT_TRUE(MessagesContain("PDFWrite_Path WARNING: Elliptical Pen rounded because of rudimental matrix"));
}

TEST_F(PathTest, FillingTheClipPathPaintsTheBoxOfItsGroups) {
    const std::string content = PdfContent(std::string(square) + "clip newpath clippath fill");
    // The box stands on one line, unlike a path written point by point, and is painted inside the
    // clip, before the Q. For this square the box and the clip are the same.
    EXPECT_NE(content.find("W n\r\n10 10 m 110 10 l 110 110 l 10 110 l h f\r\nQ\r\n"), std::string::npos) << content;
}

TEST_F(PathTest, SvgPathsCarryTheirColourRuleAndClip) {
    // SVG measures y downwards, so y = 10 becomes 792 - 10 = 782. The fill rule appears for eofill
    // alone, since nonzero is SVG's default. The clip case has to stay last, because page.svg is
    // read after the loop for its clip path.
    const struct {
        const char* ps;
        const char* expected;
    } cases[] = {
        {"1 0 0 setrgbcolor 10 10 100 100 rectfill",
         "<path stroke=\"none\" fill=\"#FF0000\" d=\"M10 782 L110 782 L110 682 L10 682 Z\"/>\r\n"},
        {"newpath 10 10 moveto 100 100 lineto 10 100 lineto closepath eofill",
         "<path stroke=\"none\" fill=\"#000000\" fill-rule=\"evenodd\" d=\"M10 782 L100 692 L10 692 Z\"/>"},
        {"0 0 1 setrgbcolor 3 setlinewidth 1 setlinecap newpath 10 10 moveto 20 20 lineto stroke",
         "<path stroke=\"#0000FF\" stroke-width=\"3\" stroke-linecap=\"round\" fill=\"none\" d=\"M10 782 L20 772 \"/>"},
        {"newpath 0 0 moveto 0 10 10 10 10 0 curveto stroke", "d=\"M0 792 C0 782 10 782 10 792 \"/>"},
        {"newpath 10 10 moveto 50 10 lineto 50 50 lineto clip newpath 0 0 5 5 rectfill",
         "<g clip-path=\"url(#Clip1)\">\r\n<path stroke=\"none\" fill=\"#000000\""},
    };
    for (const auto& c : cases) EXPECT_NE(SvgBody(c.ps).find(c.expected), std::string::npos) << c.ps << "\n" << SvgBody(c.ps);
    const std::string page = ReadFile(HomePath("page.svg"));
    EXPECT_NE(page.find("<defs>\r\n  <clipPath id=\"Clip1\">\r\n    <path d=\"M10 782 L50 782 L50 742 \"/>\r\n"
                        "  </clipPath>\r\n</defs>"),
              std::string::npos)
        << page;
    // The group opened for the clip must be closed before the end of the file.
    EXPECT_NE(page.find("</g>\r\n</svg>\r\n"), std::string::npos);
}

}  // namespace
}  // namespace writer_tests
