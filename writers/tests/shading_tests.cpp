// Shadings: shading and function objects written once and reused, mesh
// arrays packed with their decode ranges, and SVG gradients.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/drivers/driver_params.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using ShadingTest = WriterTest;
using namespace std::string_literals;

// Red at x = 50 turns linearly into blue at x = 250. Several tests share this text, and their
// expected coordinates and colours follow from it.
const char* const axial =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 250 0] /Extend [true true] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill";

// A type 4 mesh of one triangle whose gray values are given.
std::string triangle(const std::string& x0, const std::string& g0, const std::string& g1, const std::string& g2) {
    // Each vertex is a flag, x, y and a gray value: (x0, 0), (x0, 50) and (100, 0). Flag 0 starts
    // a new triangle.
    return "<< /ShadingType 4 /ColorSpace /DeviceGray /DataSource [0 " + x0 + " 0 " + g0 + " 0 " + x0 + " 50 " + g1 +
           " 0 100 0 " + g2 + "] >> shfill";
}

TEST_F(ShadingTest, AnAxialShadingBecomesAShadingObjectPaintedBySh) {
    const std::string pdf = ExportPage("axial.pdf", axial);
    // The function gets the lower number, 5, because the shading that follows refers to it.
    EXPECT_NE(pdf.find("5 0 obj\r\n<<\r\n/FunctionType 2\r\n/Domain [0 1]\r\n/N 1\r\n/C0 [1 0 0]\r\n/C1 [0 0 1]\r\n>>\r\n"
                       "endobj\r\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("6 0 obj\r\n<<\r\n/ShadingType 2\r\n/ColorSpace /DeviceRGB\r\n/Function 5 0 R\r\n"
                       "/Coords [50 0 250 0]\r\n/Extend [true true]\r\n>>\r\nendobj\r\n"),
              std::string::npos);
    // The coordinates stay as given in the shading object, and the matrix in front of sh places
    // them, here the identity. The name Sh1 works only through the page's resources, which are
    // checked next.
    EXPECT_NE(pdf.find("q 1 0 0 1 0 0 cm /Sh1 sh Q\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Shading <<\r\n/Sh1 6 0 R\r\n>>\r\n"), std::string::npos);
}

TEST_F(ShadingTest, TheSameShadingOnTwoPagesIsWrittenOnce) {
    const std::string path = HomePath("twice.pdf");
    PDFWrite_SetRange(0, 1);
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        // Running the text again builds new dictionaries, so reuse has to rest on their contents
        // and not on their being the same object.
        ASSERT_EQ(RunPS(axial), 0);
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(path);
    EXPECT_EQ(Occurrences(pdf, "/ShadingType 2"), 1u);
    EXPECT_EQ(Occurrences(pdf, "/FunctionType 2"), 1u);
    // Both pages need their own resource entry, and both point at the one object.
    EXPECT_EQ(Occurrences(pdf, "/Shading <<\r\n/Sh1 6 0 R\r\n>>"), 2u);
}

TEST_F(ShadingTest, FunctionsAreWrittenAsTheyWereGiven) {
    // The samples are two bytes, 00 and FF. A PDF holds them as a raw stream of length 2, a
    // PostScript file as a hexadecimal string within the dictionary.
    const char* const sampled =
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /DataSource <00FF> >>";
    // The expected text is a std::string because one case contains a zero byte, which would end a
    // plain C string; the s suffix on that literal keeps the full length. The extension of the
    // output name picks the format.
    struct Case {
        const char* function;
        const char* output;
        std::string expected;
        const char* absent;
    } cases[] = {
        {"<< /FunctionType 2 /Domain [0 1] /C1 [0.5] /N 2 >>", "function.pdf", "/N 2\r\n/C1 [0.5]\r\n>>", "/C0"},
        {sampled, "function.pdf", "/Size [2]\r\n/Length 2\r\n>>\r\nstream\r\n\x00\xFF\r\nendstream\r\nendobj"s, "/Decode"},
        {sampled, "function.ps",
         "/Func5 <<\r\n/FunctionType 0\r\n/Domain [0 1]\r\n/Range [0 1]\r\n/BitsPerSample 8\r\n/Size [2]\r\n"
         "/DataSource <00FF>\r\n>> def",
         "endstream"},
    };
    for (const Case& c : cases) {
        const std::string file = ExportPage(c.output, std::string("<< /ShadingType 2 /ColorSpace /DeviceGray "
                                                                  "/Coords [0 0 1 0] /Function ") + c.function + " >> shfill");
        EXPECT_NE(file.find(c.expected), std::string::npos) << c.function << " " << c.output;
        // Optional entries that the source left out, such as C0 or Decode, must not appear with
        // made-up defaults.
        EXPECT_EQ(file.find(c.absent), std::string::npos) << c.function << " " << c.output;
    }
}

TEST_F(ShadingTest, AStitchingFunctionKeepsItsFirst32Parts) {
    std::string parts, bounds, encode;
    for (int i = 0; i < 40; ++i) {
        // The start values i / 40 all differ. Equal functions would be written once and shared,
        // and the count of 32 below would not hold.
        parts += "<< /FunctionType 2 /Domain [0 1] /C0 [" + std::to_string(i / 40.0) + "] /C1 [1] /N 1 >> ";
        // Bounds lie between parts, so 40 parts have 39 of them and the first part adds none.
        if (i) bounds += std::to_string(i / 40.0) + " ";
        encode += "0 1 ";
    }
    const std::string pdf = ExportPage("stitched.pdf",
                                       "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function "
                                       "<< /FunctionType 3 /Domain [0 1] /Functions [" + parts + "] /Bounds [" + bounds +
                                       "] /Encode [" + encode + "] >> >> shfill");
    EXPECT_TRUE(MessagesContain("Too many subfunctions"));
    EXPECT_EQ(Occurrences(pdf, "/FunctionType 2"), 32u);
    const size_t functions = pdf.find("/Functions [");
    ASSERT_NE(functions, std::string::npos);
    // The list itself must also stop at 32 references, not just the objects written for it.
    EXPECT_EQ(Occurrences(pdf.substr(functions, pdf.find(']', functions) - functions), " 0 R"), 32u);
}

struct MeshCase {
    std::string mesh;
    const char* decode;
};

// Decode lists the lowest and highest x, y and gray. A range with no extent is widened, since
// packed values need a span to be scaled over: gray 5 throughout becomes 5 to 260, and x 7
// throughout becomes 7 to 107.
TEST_F(ShadingTest, MeshArraysArePackedWithTheRangesTheyNeed) {
    const MeshCase cases[] = {
        {triangle("0", "0", "0.5", "1"), "/Decode [0 100 0 50 0 1]"},
        {triangle("0", "5", "5", "5"), "/Decode [0 100 0 50 5 260]"},
        {"<< /ShadingType 4 /ColorSpace /DeviceGray /DataSource [0 7 0 0 0 7 50 1 0 7 20 0] >> shfill",
         "/Decode [7 107 0 50 0 1]"},
    };
    for (const MeshCase& c : cases) {
        const std::string pdf = ExportPage("mesh.pdf", c.mesh);
        EXPECT_NE(pdf.find("/BitsPerCoordinate 16\r\n/BitsPerComponent 8\r\n/BitsPerFlag 8\r\n" + std::string(c.decode)),
                  std::string::npos)
            << c.mesh;
        // Three vertices of a flag byte, two 16-bit coordinates and a gray byte.
        EXPECT_NE(pdf.find("/Length 6 0 R\r\n>>\r\nstream\r\n"), std::string::npos) << c.mesh;
        // The length stands in an object of its own, after the stream: 3 vertices * (1 + 2 + 2 +
        // 1) bytes = 18.
        EXPECT_NE(pdf.find("6 0 obj\r\n18\r\nendobj"), std::string::npos) << c.mesh;
    }
}

// A linear function needs two stops. With an inner radius of 25 and an outer one of 50, the
// colours begin at 25 / 50 = 50%. The shading does not extend inwards, so the stops before that
// are transparent, and two stops at the same 50% make a sharp edge.
TEST_F(ShadingTest, SvgGradientsStopWhereTheFunctionBends) {
    struct Case {
        const char* shading;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {axial,
         {"<linearGradient id=\"Sh1\">\r\n    <stop offset=\"0%\" stop-color=\"#FF0000\"/>\r\n"
          "    <stop offset=\"100%\" stop-color=\"#0000FF\"/>\r\n  </linearGradient>",
          "<rect fill=\"url(#Sh1)\" width=\"1\" height=\"1\""},
         {"stop-opacity"}},
        {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [100 100 0 100 100 50] "
         "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill",
         {"<radialGradient id=\"Sh1\" gradientUnits=\"userSpaceOnUse\" cx=\"100\" cy=\"100\" r=\"50\" fx=\"100\" "
          "fy=\"100\">\r\n    <stop offset=\"0%\" stop-color=\"#000000\"/>",
          "<circle fill=\"url(#Sh1)\" cx=\"100\" cy=\"100\" r=\"50\""},
         {"stop-opacity"}},
        {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [100 100 25 100 100 50] "
         "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill",
         {"    <stop offset=\"0%\" stop-opacity=\"0\"/>\r\n    <stop offset=\"50%\" stop-opacity=\"0\"/>\r\n"
          "    <stop offset=\"50%\" stop-color=\"#000000\" stop-opacity=\"1\"/>"},
         {}},
        // Circles that do not hold one another, and function-based
        // shadings, are painted piece by piece.
        {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [100 100 10 300 100 10] "
         "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill",
         {"<path "},
         {"Gradient"}},
        {"<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [100 0 0 100 0 0] "
         "/Function << /FunctionType 2 /Domain [0 1 0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill",
         {"<path "},
         {"Gradient"}},
    };
    for (const Case& c : cases) {
        const std::string file = ExportPage("gradient.svg", c.shading);
        // An empty list checks nothing: the ring case has no forbidden text, because it does need
        // stop-opacity.
        for (const char* part : c.present) EXPECT_NE(file.find(part), std::string::npos) << c.shading << "\n" << part;
        for (const char* part : c.absent) EXPECT_EQ(file.find(part), std::string::npos) << c.shading << "\n" << part;
    }
}

TEST_F(ShadingTest, ABentFunctionGetsStopsAtWholePercents) {
    const std::string file = ExportPage("bent.svg", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
                                                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 3 >> "
                                                    ">> shfill");
    const size_t start = file.find("<linearGradient"), end = file.find("</linearGradient>");
    ASSERT_NE(start, std::string::npos);
    const std::string gradient = file.substr(start, end - start);
    // With exponent 3 the curve is far from straight, so two stops would not follow it. The upper
    // limit keeps the list from growing without bound.
    EXPECT_GT(Occurrences(gradient, "<stop "), 4u);
    EXPECT_LE(Occurrences(gradient, "<stop "), 129u);
    EXPECT_NE(gradient.find("<stop offset=\"100%\" stop-color=\"#FFFFFF\"/>"), std::string::npos);
    // The search covers the whole element, so its attributes and colours must be free of decimal
    // points as well.
    EXPECT_EQ(gradient.find("."), std::string::npos) << "offsets are whole percents";
}

}  // namespace
}  // namespace writer_tests
