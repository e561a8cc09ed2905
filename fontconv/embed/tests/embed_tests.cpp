// TrueType font files written as PDF streams, and outlines as SVG path
// data, through the writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "fontconv/embed/svg_path_data.h"
#include "fontconv/embed/truetype_embed.h"
#include "graphics/drivers/driver_params.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using EmbedTest = WriterTest;

// The font dictionary a program leaves on the stack.
PSDict* Font(const std::string& program) {
    EXPECT_EQ(RunPS(program.c_str()), 0) << program;
    PSDict* font = PS_top().value.dict;
    --PS_ocount;
    return font;
}

std::string Inflate(const std::string& data) {
    std::string out(4096, '\0');
    uLongf length = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return "<not deflated>";
    out.resize(length);
    return out;
}

TEST_F(EmbedTest, SfntsStringsBecomeOneFontFileStream) {
    const struct {
        int compression;
        const char* filter;
    } cases[] = {{0, ""}, {9, "/Filter /FlateDecode\r\n"}};
    for (const auto& c : cases) {
        PDFWrite_SetParam("PDF_Compression", c.compression);
        PSDict* font = Font("<< /sfnts [(\\000\\001\\000\\000) 7 (table data) ] /Encoding [] >>");
        const std::string path = HomePath("truetype.pdf");
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        const char* key = nullptr;
        int object = PDFWrite_StoreTrueType(font, "Test", &key);
        PDFWrite_EndDoc();
        ASSERT_GT(object, 0);
        EXPECT_STREQ(key, "FontFile2");
        EXPECT_TRUE(MessagesContain("ERROR: invalid type of sfnts component."));
        const std::string pdf = ReadFile(path);
        const std::string head = std::to_string(object) + " 0 obj\r\n";
        // The data ends before the line end of "endstream" (CR LF here).
        const size_t start = pdf.find("stream\r\n", pdf.find(head)) + 8;
        const std::string data = pdf.substr(start, pdf.find("\r\nendstream", start) - start);
        const std::string expected("\0\1\0\0table data", 14);
        EXPECT_EQ(c.compression ? Inflate(data) : data, expected) << c.compression;
        EXPECT_NE(pdf.find(head + "<<\r\n/Length " + std::to_string(data.size()) + "\r\n/Length1 14\r\n" + c.filter +
                           ">>\r\nstream\r\n"),
                  std::string::npos)
            << pdf.substr(pdf.find(head), 80);
    }
}

TEST_F(EmbedTest, FontsWithoutUsableSfntsOrEncodingAreNotEmbedded) {
    const struct {
        const char* font;
        const char* message;
    } cases[] = {
        {"<< /Encoding [] >>", "WARNING: Inconsistent font: No sfnts"},
        {"<< /sfnts (abc) /Encoding [] >>", "WARNING: Inconsistent font: Invalif type of sfnts"},
        {"<< /sfnts [(abc)] >>", "WARNING: Inconsistent font: No Encoding"},
    };
    const std::string path = HomePath("refused.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(PDFWrite_StoreTrueType(Font(c.font), "Test", nullptr), 0) << c.font;
        EXPECT_TRUE(MessagesContain(c.message)) << c.font;
    }
    PSObject notArray = PS_make_int(3);
    EXPECT_EQ(JoinSfnts(nullptr, notArray, nullptr), 0u);
    EXPECT_TRUE(MessagesContain("ERROR: invalid type of sfnts"));
}

TEST_F(EmbedTest, PathDataHasOneLetterPerSegment) {
    const PathElement path[] = {{PATH_MOVETO, 10, 20},        {PATH_LINETO, 30, 40.5f},
                                {PATH_CURVE_CONTROL, 1, 2},   {PATH_CURVE_CONTROL, 3, 4},
                                {PATH_CURVE_END, 5, 6},       {PATH_CLOSEPATH, 10, 20},
                                {PATH_CLIP_NONZERO, 0, 0},    {PATH_MOVETO, -1.25f, 0}};
    const std::string file = HomePath("path.txt");
    int index = -1;
    ASSERT_EQ(PS_file(file.c_str(), "wb", &index), 0);
    SVGWrite_PathData(path, 8, PS_fileptr(index));
    PS_closefile(index);
    EXPECT_EQ(ReadFile(file), "d=\"M10 20 L30 40.5 C1 2 3 4 5 6 ZM-1.25 0 \"");
}

}  // namespace
}  // namespace writer_tests
