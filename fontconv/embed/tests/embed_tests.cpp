// TrueType font files written as PDF streams, and outlines as SVG path
// data, through the writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>

#include "fontconv/embed/svg_font.h"
#include "fontconv/embed/svg_path_data.h"
#include "fontconv/embed/truetype_embed.h"
#include "graphics/drivers/driver_params.h"
#include "graphics/tests/charstring_test_asm.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using EmbedTest = WriterTest;

// The font dictionary a program leaves on the stack.
PSDict* Font(const std::string& program) {
    // The program has to leave its dictionary on top of the operand stack. Lowering PS_ocount
    // afterwards pops it, so the loops in the tests can call this again and again without filling
    // the stack.
    EXPECT_EQ(RunPS(program.c_str()), 0) << program;
    PSDict* font = PS_top().value.dict;
    --PS_ocount;
    return font;
}

// Holds up to 4096 inflated bytes. Longer or damaged data gives a marker text instead, which then
// fails the comparison in the caller and shows up in its output.
std::string Inflate(const std::string& data) {
    std::string out(4096, '\0');
    // uncompress reads the room available from length and puts the size of the result back into
    // it.
    uLongf length = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return "<not deflated>";
    out.resize(length);
    return out;
}

// Embeds the same font plain and deflated and reads the finished file back, checking the object's
// dictionary as well as its data.
TEST_F(EmbedTest, SfntsStringsBecomeOneFontFileStream) {
    const struct {
        int compression;
        const char* filter;
    } cases[] = {{0, ""}, {9, "/Filter /FlateDecode\r\n"}};
    for (const auto& c : cases) {
        PDFWrite_SetParam("PDF_Compression", c.compression);
        // The strings hold 4 and 10 bytes. The 7 between them is no string, so JoinSfnts has to
        // report it, leave it out and still join the second string.
        PSDict* font = Font("<< /sfnts [(\\000\\001\\000\\000) 7 (table data) ] /Encoding [] >>");
        const std::string path = HomePath("truetype.pdf");
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        const char* key = nullptr;
        int object = PDFWrite_StoreTrueType(font, "Test", &key);
        // The document is ended before the file is read, so that everything the writer holds back
        // is on disk.
        PDFWrite_EndDoc();
        ASSERT_GT(object, 0);
        EXPECT_STREQ(key, "FontFile2");
        EXPECT_TRUE(MessagesContain("ERROR: invalid type of sfnts component."));
        const std::string pdf = ReadFile(path);
        const std::string head = std::to_string(object) + " 0 obj\r\n";
        // The data ends before the line end of "endstream" (CR LF here).
        const size_t start = pdf.find("stream\r\n", pdf.find(head)) + 8;
        // The start lies 8 bytes past the match, the length of "stream" and its CR LF, so the cut
        // takes in the data alone.
        const std::string data = pdf.substr(start, pdf.find("\r\nendstream", start) - start);
        // The length is given because the text begins with a zero byte, at which a plain C string
        // would end.
        const std::string expected("\0\1\0\0table data", 14);
        EXPECT_EQ(c.compression ? Inflate(data) : data, expected) << c.compression;
        // Length follows the stored bytes and so changes with compression, while Length1 stays 14,
        // the size of the font file before deflating.
        EXPECT_NE(pdf.find(head + "<<\r\n/Length " + std::to_string(data.size()) + "\r\n/Length1 14\r\n" + c.filter +
                           ">>\r\nstream\r\n"),
                  std::string::npos)
            << pdf.substr(pdf.find(head), 80);
    }
}

// Each row spoils one thing, in the order in which PDFWrite_StoreTrueType looks: sfnts missing,
// sfnts of the wrong type, Encoding missing.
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
    // With a document open there is an object stream, so the 0 results below come from the font
    // itself.
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(PDFWrite_StoreTrueType(Font(c.font), "Test", nullptr), 0) << c.font;
        EXPECT_TRUE(MessagesContain(c.message)) << c.font;
    }
    PSObject notArray = PS_make_int(3);
    // The type check returns before the stream is touched, so a null stream will do here.
    EXPECT_EQ(JoinSfnts(nullptr, notArray, nullptr), 0u);
    EXPECT_TRUE(MessagesContain("ERROR: invalid type of sfnts"));
}

TEST_F(EmbedTest, PathDataHasOneLetterPerSegment) {
    // Holds each kind of element the writer tells apart, among them a clip marker, which must
    // leave no trace.
    const PathElement path[] = {{PATH_MOVETO, 10, 20},        {PATH_LINETO, 30, 40.5f},
                                {PATH_CURVE_CONTROL, 1, 2},   {PATH_CURVE_CONTROL, 3, 4},
                                {PATH_CURVE_END, 5, 6},       {PATH_CLOSEPATH, 10, 20},
                                {PATH_CLIP_NONZERO, 0, 0},    {PATH_MOVETO, -1.25f, 0}};
    const std::string file = HomePath("path.txt");
    int index = -1;
    ASSERT_EQ(PS_file(file.c_str(), "wb", &index), 0);
    SVGWrite_PathData(path, 8, PS_fileptr(index));
    PS_closefile(index);
    // Z carries no point and no blank, so the next M follows it directly. The moveto at the end is
    // kept: dropping it is the work of the glyph writers, not of SVGWrite_PathData.
    EXPECT_EQ(ReadFile(file), "d=\"M10 20 L30 40.5 C1 2 3 4 5 6 ZM-1.25 0 \"");
}

// Turns an assembled charstring into a PostScript hex string for the font program, high digit
// first: the byte 0x0D becomes 0D.
std::string Hex(const std::string& listing) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (uint8_t b : charstring_test::Assemble(listing)) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

// A glyph's text comes as markup, as the writer's glyph map gives it.
std::string GlyphText(PSDict*, int32_t name) {
    // The empty text for other names, such as dagger, makes the glyph element carry a name in
    // place of unicode.
    std::string glyph = PS_namestring(name);
    return glyph == "A" ? "A" : glyph == "quotedbl" ? "&#34;" : "";
}

TEST_F(EmbedTest, SvgFontHasOneGlyphPerUsedCharString) {
    // The charstrings are stored as assembled, which lenIV -1 announces as unencrypted. Their
    // steps are relative: the curve of dagger goes by 0 100, 100 100 and 100 0 from the origin,
    // which gives the points 0 100, 100 200 and 200 200 in the expected line.
    PSDict* font = Font("<< /FontType 1 /FontMatrix [0.001 0 0 0.001 0 0] /Encoding 256 array "
                        "/Private << /lenIV -1 /Subrs [] >> /CharStrings << "
                        "/.notdef " + Hex("0 0 hsbw endchar") +
                        " /A " + Hex("0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath endchar") +
                        " /quotedbl " + Hex("0 300 hsbw 0 500 rmoveto 100 200 rlineto closepath endchar") +
                        " /dagger " + Hex("0 400 hsbw 0 0 rmoveto 0 100 100 100 100 0 rrcurveto closepath endchar") +
                        " /unused " + Hex("0 200 hsbw endchar") + " >> >>");
    PSDict* charStrings = PS_lookup(font, PS_intern("CharStrings", 1))->value.dict;
    // The used mark is the high bit of the value's type. The glyphs .notdef and unused go without
    // it and must not appear in the output.
    for (const char* used : {"A", "quotedbl", "dagger"}) PS_lookup(charStrings, PS_intern(used, 1))->type |= 0x80;
    SVGFontFace face{"Test", "_A_Times", 700, true, 1000, GlyphText, {}};
    const std::string file = HomePath("font.svg");
    int index = -1;
    ASSERT_EQ(PS_file(file.c_str(), "wb", &index), 0);
    EXPECT_EQ(SVGWrite_DumpFont(font, face, PS_fileptr(index)), 0);
    PS_closefile(index);
    // Takes the marks off again, so that the values have their plain types for whatever uses the
    // dictionary next.
    for (const char* used : {"A", "quotedbl", "dagger"}) PS_lookup(charStrings, PS_intern(used, 1))->type &= 0x7F;
    // The glyphs come in reverse dictionary order (the order of name ids).
    const std::map<std::string, std::string> lines = {
        {"quotedbl", "    <glyph unicode=\"&#34;\" horiz-adv-x=\"300\" d=\"M0 500 L100 700 Z\"/>\n"},
        {"dagger", "    <glyph name=\"dagger\" horiz-adv-x=\"400\" d=\"M0 0 C0 100 100 200 200 200 Z\"/>\n"},
        {"A", "    <glyph unicode=\"A\" horiz-adv-x=\"600\" d=\"M0 0 L500 0 L500 700 L0 700 Z\"/>\n"},
    };
    std::string glyphs;
    // The order depends on the name ids handed out in this run, so the expected text is put
    // together by the same backward walk that SVGWrite_DumpFont makes. Entries without a line are
    // skipped.
    for (int32_t i = charStrings->length - 1; i >= 0; --i) {
        auto line = lines.find(PS_namestring(int32_t(charStrings->entries[i].key)));
        if (line != lines.end()) glyphs += line->second;
    }
    std::string written = ReadFile(file);
    written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());  // the writer's line ends
    EXPECT_EQ(written,
              "  <font horiz-adv-x=\"1000\">\n"
              "    <font-face font-family=\"Times\" font-weight=\"700\" font-style=\"italic\"\n"
              "      units-per-em=\"1000\">\n"
              "    </font-face>\n" +
                  glyphs +
                  "    <glyph unicode=\" \" d=\"M0,0\"/>\n"
                  "    <missing-glyph><path d=\"M0,0h200v200h-200z\"/></missing-glyph>\n"
                  "  </font>\n");
    EXPECT_TRUE(MessagesContain("SVGWrite: Dump font: Test"));
}

// Each font lacks exactly one part, so each reason MissingPart can give for an absent key is met
// once.
TEST_F(EmbedTest, SvgFontOfAnIncompleteFontIsLeftOut) {
    const struct {
        const char* font;
        const char* reason;
    } cases[] = {
        {"<< /Encoding [] /Private << /Subrs [] >> >>", "No CharStrings"},
        {"<< /CharStrings << >> /Private << /Subrs [] >> >>", "No Encoding"},
        {"<< /CharStrings << >> /Encoding [] >>", "No Private"},
        {"<< /CharStrings << >> /Encoding [] /Private << >> >>", "No Subrs"},
    };
    const std::string file = HomePath("empty.svg");
    int index = -1;
    ASSERT_EQ(PS_file(file.c_str(), "wb", &index), 0);
    for (const auto& c : cases) {
        // All four fonts share one stream, and the check at the end shows that not even an opening
        // font element was written for them.
        EXPECT_EQ(SVGWrite_DumpFont(Font(c.font), SVGFontFace{}, PS_fileptr(index)), 0);
        EXPECT_TRUE(MessagesContain(std::string("SVG-WARNING: Inconsistent font: ") + c.reason)) << c.reason;
    }
    PS_closefile(index);
    EXPECT_EQ(ReadFile(file), "");
}

}  // namespace
}  // namespace writer_tests
