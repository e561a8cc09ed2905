// Images: inline and XObject forms in PDF, encoded data passed through,
// shared lookup tables, PostScript's inline images and SVG's PNG files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "graphics/drivers/driver_params.h"
#include "graphics/gstate.h"
#include "graphics/image.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using ImageTest = WriterTest;
using namespace std::string_literals;

// An 8 x 8 RGB JPEG made by libjpeg (quality 50).
const char* const jpeg_hex =
    "FFD8FFE000104A46494600010100000100010000FFDB004300100B0C0E0C0A100E0D0E1211101318281A181616183123251D283A33"
    "3D3C3933383740485C4E404457453738506D51575F626768673E4D71797064785C656763FFDB0043011112121815182F1A1A2F63"
    "4238426363636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363FFC0"
    "0011080008000803012200021101031101FFC4001F0000010501010101010100000000000000000102030405060708090A0BFFC4"
    "00B5100002010303020403050504040000017D01020300041105122131410613516107227114328191A1082342B1C11552D1F024"
    "33627282090A161718191A25262728292A3435363738393A434445464748494A535455565758595A636465666768696A73747576"
    "7778797A838485868788898A92939495969798999AA2A3A4A5A6A7A8A9AAB2B3B4B5B6B7B8B9BAC2C3C4C5C6C7C8C9CAD2D3D4D5"
    "D6D7D8D9DAE1E2E3E4E5E6E7E8E9EAF1F2F3F4F5F6F7F8F9FAFFC4001F0100030101010101010101010000000000000102030405"
    "060708090A0BFFC400B51100020102040403040705040400010277000102031104052131061241510761711322328108144291A1"
    "B1C109233352F0156272D10A162434E125F11718191A262728292A35363738393A434445464748494A535455565758595A636465"
    "666768696A737475767778797A82838485868788898A92939495969798999AA2A3A4A5A6A7A8A9AAB2B3B4B5B6B7B8B9BAC2C3C4"
    "C5C6C7C8C9CAD2D3D4D5D6D7D8D9DAE2E3E4E5E6E7E8E9EAF2F3F4F5F6F7F8F9FAFFDA000C03010002110311003F00834FD0BA7C"
    "94514573D5C4D4E6DCBC062EAFB15A9FFFD9";

// Two digits make one byte, so "1020" gives 0x10 0x20. Testing i + 1 against the size makes an
// empty string give no bytes and drops an odd last digit. The input must be bare digits: std::stoi
// throws on a pair that doesn't start with a number.
std::string bytes_of_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The first image XObject's stream data.
std::string xobject_data(const std::string& pdf) { return StreamAfter(pdf, "/Subtype /Image"); }

// Compares the whole page content, so operator order, line ends and the blank line before the
// closing operators are all pinned, not just the presence of the image.
TEST_F(ImageTest, ASmallOneBitImageGoesInlineAsHexadecimalRows) {
    const std::string content = PdfContent(
        "100 100 translate 16 16 scale 16 16 1 [16 0 0 -16 0 16] "
        "{<F00F F00F F00F F00F 0FF0 0FF0 0FF0 0FF0 FFFF FFFF 0000 0000 1234 5678 9ABC DEF0>} image");
    // Sixteen one-bit samples fill two bytes, so a row is four hex digits on a line of its own.
    // The two-entry table maps bit 0 to black and bit 1 to white.
    const std::string expected =
        "q\r\n16 0 0 16 100 100 cm\r\nBI\r\n/W 16\r\n/H 16\r\n/BPC 1\r\n/F [/AHx]\r\n"
        "/CS [/I /RGB 1 <000000FFFFFF>]\r\nID\r\nF00F\r\nF00F\r\nF00F\r\nF00F\r\n0FF0\r\n0FF0\r\n0FF0\r\n0FF0\r\n"
        "FFFF\r\nFFFF\r\n0000\r\n0000\r\n1234\r\n5678\r\n9ABC\r\nDEF0\r\n\r\nX EI Q\r\n";
    EXPECT_EQ(content, expected);
}

TEST_F(ImageTest, ImageMasksPaintInTheFillColourAsDvipsRulesDo) {
    // dvips draws every rule as a one-dot image mask.
    const std::string content = PdfContent("0 0 1 setrgbcolor 72 72 translate 200 10 scale "
                                           "1 1 true [1 0 0 -1 0 1] {<80>} imagemask");
    // The sample comes out inverted: 80 is 1000 0000, written as 7F, 0111 1111. With polarity true
    // PostScript paints the 1 bits, while a PDF mask without a Decode array paints the 0 bits.
    EXPECT_EQ(content, "0 0 1 rg\r\nq\r\n200 0 0 10 72 72 cm\r\nBI\r\n/W 1\r\n/H 1\r\n/BPC 1\r\n/F [/AHx]\r\n"
                       "/IM true\r\nID\r\n7F\r\n\r\nX EI Q\r\n");
}

// One image and the fragments its PDF must contain. The fragments are searched for separately, so
// their order in the list says nothing about their order in the file.
struct XObjectCase {
    const char* what;
    int flags;  // AllFlags beyond font embedding
    const char* ps;
    // std::string rather than const char*, because a fragment may hold raw sample bytes: with the
    // s suffix on the literal, the zero bytes in FF 00 00 count instead of ending the text.
    std::vector<std::string> expected;
};

TEST_F(ImageTest, ImageXObjectsDescribeTheirData) {
    const int negative = 0x1000, cmyk = 0x8000;
    // The lengths follow from the samples: 4 x 4 bytes of gray are 16, a 256-entry table takes 768
    // bytes in RGB and 1024 in CMYK, and a mask row of 800 bits is 100 bytes, so 100 rows make
    // 10000. The negative flag swaps the Decode pairs, except the fourth one of CMYK, which stays
    // 0 1.
    const XObjectCase cases[] = {
        {"gray", 0, "4 4 8 [4 0 0 -4 0 4] {<000102030405060708090A0B0C0D0E0F>} image",
         {"/Width 4\r\n/Height 4\r\n/BitsPerComponent 8\r\n/Length 6 0 R\r\n/ColorSpace [/Indexed /DeviceRGB 255 7 0 R]",
          "6 0 obj\r\n16\r\nendobj", "7 0 obj\r\n<<\r\n/Length 768\r\n>>\r\nstream\r\n"}},
        {"gray in CMYK", cmyk, "2 1 8 [2 0 0 -1 0 1] {<00FF>} image",
         {"/ColorSpace [/Indexed /DeviceCMYK 255 7 0 R]", "7 0 obj\r\n<<\r\n/Length 1024\r\n"}},
        {"RGB", 0, "2 1 8 [2 0 0 -1 0 1] {<FF000000FF00>} false 3 colorimage",
         {"/ColorSpace /DeviceRGB\r\n/Decode [0 1 0 1 0 1]\r\n>>\r\nstream\r\n\xFF\x00\x00\x00\xFF\x00\n"s}},
        {"RGB negative", negative, "2 1 8 [2 0 0 -1 0 1] {<FF000000FF00>} false 3 colorimage",
         {"/ColorSpace /DeviceRGB\r\n/Decode [1 0 1 0 1 0]"}},
        {"CMYK negative", negative, "1 1 8 [1 0 0 -1 0 1] {<10203040>} false 4 colorimage",
         {"/ColorSpace /DeviceCMYK\r\n/Decode [1 0 1 0 1 0 0 1]"}},
        {"colour key", 0,
         "/DeviceRGB setcolorspace << /ImageType 4 /Width 1 /Height 1 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
         "/ImageMatrix [1 0 0 -1 0 1] /DataSource <FFFFFF> /MaskColor [255 255 0 255 255 255] >> image",
         {"/Mask [255 255 0 255 255 255]\r\n/Length"}},
        {"large mask", 0, "800 100 true [800 0 0 -100 0 100] {<FF>} imagemask",
         {"/Width 800\r\n/Height 100\r\n/BitsPerComponent 1\r\n/Length 6 0 R\r\n/ImageMask true", "6 0 obj\r\n10000\r\n"}},
    };
    for (const XObjectCase& c : cases) {
        // Set anew for each case, so the flags of one row do not carry over into the next.
        PDFWrite_SetParam("AllFlags", 0x100 | c.flags);
        // The shared prefix places each image on the same 50-point square, whatever its sample
        // count, which is why the cm line checked below is the same for all cases.
        const std::string pdf = ExportPage("image.pdf", std::string("100 100 translate 50 50 scale ") + c.ps);
        for (const std::string& part : c.expected) EXPECT_NE(pdf.find(part), std::string::npos) << c.what << ": " << part;
        EXPECT_NE(pdf.find("/XObject <<\r\n/Im1 5 0 R\r\n>>\r\n"), std::string::npos) << c.what;
        EXPECT_NE(pdf.find("q\r\n50 0 0 50 100 100 cm\r\n/Im1 Do\r\nQ\r\n"), std::string::npos) << c.what;
    }
}

TEST_F(ImageTest, CompressedRowsInflateToTheImage) {
    PDFWrite_SetParam("PDF_Compression", 9);
    const std::string pdf = ExportPage("deflated.pdf", "3 2 8 [3 0 0 -2 0 2] {<102030405060>} image");
    EXPECT_NE(pdf.find("/Filter /FlateDecode\r\n/ColorSpace [/Indexed"), std::string::npos);
    const std::string data = xobject_data(pdf);
    unsigned char out[64];
    // On entry the capacity of the buffer, on return the number of bytes inflated; the comparison
    // below relies on the second meaning. Here 3 x 2 one-byte samples give 6.
    uLongf length = sizeof out;
    ASSERT_EQ(uncompress(out, &length, reinterpret_cast<const Bytef*>(data.data()), data.size()), Z_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), bytes_of_hex("102030405060"));
}

// The data source is a DCTDecode filter over the JPEG bytes, and the stream must hold those bytes
// themselves, not decoded samples. Running with compression off and at 9 shows that the setting
// adds no Flate layer on top.
TEST_F(ImageTest, JpegDataPassThroughUnchanged) {
    for (int compression : {0, 9}) {
        PDFWrite_SetParam("PDF_Compression", compression);
        const std::string pdf = ExportPage(
            "jpeg.pdf", std::string("8 8 8 [8 0 0 -8 0 8] <") + jpeg_hex + "> /DCTDecode filter "
                        "false 3 colorimage");
        EXPECT_NE(pdf.find("/Filter /DCTDecode\r\n/ColorSpace /DeviceRGB"), std::string::npos) << compression;
        EXPECT_EQ(xobject_data(pdf), bytes_of_hex(jpeg_hex)) << compression;
    }
}

TEST_F(ImageTest, EqualLookupTablesShareOneObject) {
    // The table has two RGB entries, 6 bytes in all, and Decode [0 255] lets an 8-bit sample serve
    // directly as its index. The trailing space keeps the tokens apart when the text is repeated.
    const char* indexed = "[/Indexed /DeviceRGB 1 <FF0000 0000FF>] setcolorspace "
                          "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /Decode [0 255] "
                          "/ImageMatrix [2 0 0 -1 0 1] /DataSource <0001> >> image ";
    const std::string pdf = ExportPage("shared.pdf", std::string(indexed) + "0 2 translate " + indexed);
    // Both images must name object 7, and the table's stream may occur once. Checking only the
    // references would miss a second, orphaned copy.
    EXPECT_EQ(Occurrences(pdf, "/ColorSpace [/Indexed /DeviceRGB 1 7 0 R]"), 2u);
    EXPECT_EQ(Occurrences(pdf, "<<\r\n/Length 6\r\n>>\r\nstream\r\n\xFF\x00\x00\x00\x00\xFF\n"s), 1u);
}

// The same two-pixel RGB image becomes an XObject in the PDF cases above; here it must be written
// between BI and EI, with its six bytes as one hex row.
TEST_F(ImageTest, PostScriptOutputWritesEveryImageInline) {
    const std::string path = HomePath("image.ps");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    ASSERT_EQ(RunPS("2 1 8 [2 0 0 -1 0 1] {<FF000000FF00>} false 3 colorimage"), 0);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string pages = ReadFile(path);
    EXPECT_NE(pages.find("BI\r\n/W 2\r\n/H 1\r\n/BPC 8\r\n/F [/AHx]\r\n/CS /RGB\r\nID\r\nFF000000FF00\r\n\r\nX EI Q"),
              std::string::npos)
        << pages;
    EXPECT_EQ(pages.find("/Subtype /Image"), std::string::npos);
}

TEST_F(ImageTest, AnSvgImageDrawnTwiceSharesOnePngFile) {
    // The second image has the same samples but sits one unit to the right, which is 200 points
    // after the scale. Sharing therefore has to depend on the pixels and not on the position.
    const std::string body = SvgBody("100 100 translate 200 200 scale 2 2 8 [2 0 0 -2 0 2] {<10203040>} image "
                                     "1 0 translate 2 2 8 [2 0 0 -2 0 2] {<10203040>} image");
    EXPECT_EQ(Occurrences(body, "<image xlink:href=\"page_x1.png\""), 2u) << body;
    // 200 points over 2 samples give 100 per sample, and 692 is 792 - 100, the translation
    // measured from the top of a 792-point page.
    EXPECT_NE(body.find("transform=\"matrix(100 0 0 -100 100 692)\" width=\"2\" height=\"2\"/>"), std::string::npos)
        << body;
    EXPECT_TRUE(FileExists(HomePath("page_x1.png")));
    EXPECT_FALSE(FileExists(HomePath("page_x2.png")));
}

// Calls the driver's image entry points directly with a hand-built record, so no PostScript data
// source has to supply the samples.
TEST_F(ImageTest, AnSvgBitmapBeyondTheImageLimitIsRefusedUnallocated) {
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("huge.svg").c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // One bit per component: 2^30 bytes of samples become 2^33 bytes of
    // 24-bit rows.
    ImageRecord image;
    Image_InitRecord(&image);
    // 2^18 x 2^15 is 2^33 pixels. Both sides fit an int, but their product does not: kept in 32
    // bits it would come out as 0 and look harmless to a size check.
    image.Width = 1 << 18;
    image.Height = 1 << 15;
    image.BitsPerComponent = 1;
    // Must run before the next assignment, which takes the record's colour space from the graphics
    // state this call sets.
    ASSERT_EQ(RunPS("/DeviceRGB setcolorspace"), 0);
    image.color_space = PS_GState.color_space;
    uint8_t palette[4 * 256] = {};
    // A result of 0 is the refusal. The calls that follow go on as if a caller had ignored it.
    EXPECT_EQ(PDFWrite_Driver.Image_Begin(&image, 0, nullptr, palette), 0);
    EXPECT_TRUE(MessagesContain("Not enought memory for processing Image"));
    const uint8_t row[16] = {};
    // Rows offered after the refusal must be turned down too, since no bitmap was set up to
    // receive them.
    EXPECT_EQ(PDFWrite_Driver.Image_Data(&image, row, sizeof row), 0);
    uint8_t block[IMAGE_COLOR_BLOCK] = {};
    // Ending the refused image still reports 1, and the page and document can then be closed in
    // the usual order.
    EXPECT_EQ(PDFWrite_Driver.Image_End(&image, block, 3, 0, 0), 1);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    // The refused image must leave no element behind in the finished file.
    EXPECT_EQ(ReadFile(HomePath("huge.svg")).find("<image"), std::string::npos);
}

}  // namespace
}  // namespace writer_tests
