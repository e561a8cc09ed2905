// Text objects of the writer: runs of a device font become BT/Tf/Tm/Td/TJ
// with gaps absorbed into the arrays, encodings and font dictionaries are
// written once, and SVG text gets its glyphs through the glyph maps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_features.h"
#include "tests/export_text/svg_reading.h"
#include "writers/tests/writer_fixture.h"
#include "build_paths.h"

using namespace writer_tests;

namespace {

// A device font (widths: A 500, B 600, a 400, space 250) under the key
// given, with A B C at 65-67 and a at 97 in its encoding, then recode run.
std::string DeviceFont(const std::string& key, const std::string& font_name, const std::string& recode = "",
                       const std::string& metrics = "/A 500 /B 600 /C 600 /a 400 /space 250") {
    return "/" + key + " 10 dict begin /FontType 1 def /FontName /" + font_name +
           " def /FontMatrix [0.001 0 0 0.001 0 0] def "
           "/FontInfo << /FontMatrix [0.001 0 0 0.001 0 0] >> def "
           "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for "
           "Encoding 65 /A put Encoding 66 /B put Encoding 67 /C put Encoding 97 /a put Encoding 32 /space put " + recode +
           " /Metrics << " + metrics + " >> def "
           "currentdict end dup /FID mark (" + font_name + ") 2 4 index makefontID put definefont pop ";
}

// A device font of letters and TeX's spacing accents, as OT1 fonts have
// them: e 444, c 444, E 681, X 750, S 556, M 917, A 750, L 625, a 500,
// dotlessi 278, the accents 500 wide.
std::string AccentFont(const std::string& key) {
    return DeviceFont(key, key,
                      "Encoding 101 /e put Encoding 99 /c put Encoding 69 /E put Encoding 88 /X put "
                      "Encoding 83 /S put Encoding 77 /M put Encoding 76 /L put Encoding 16 /dotlessi put "
                      "Encoding 19 /acute put Encoding 24 /cedilla put Encoding 127 /dieresis put "
                      "Encoding 94 /circumflex put Encoding 95 /dotaccent put",
                      "/e 444 /c 444 /E 681 /X 750 /S 556 /M 917 /A 750 /L 625 /a 500 /dotlessi 278 /acute 500 "
                      "/cedilla 444 /dieresis 500 /circumflex 500 /dotaccent 500 /space 250");
}

class TextTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        ASSERT_EQ(RunPS((std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run").c_str()), 0);
        ASSERT_EQ(RunPS(DeviceFont("TestSans", "TestSans").c_str()), 0);
    }
};

TEST_F(TextTest, RunsOnOneBaselineShareAnArrayWithTheGapAsANumber) {
    // (A) ends at x = 105; the second run starts half an em further on.
    const std::string page =
        PdfContent("/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show 110 700 moveto (B) show");
    EXPECT_NE(page.find("BT\r\n/F0 1 Tf\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("10 0 0 10 0 0 Tm\r\n10 70 Td\r\n[(A)-500(B)]TJ\r\nET\r\n"), std::string::npos) << page;
}

TEST_F(TextTest, FarRunStartsANewArrayAfterTd) {
    const std::string page =
        PdfContent("/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show 505 700 moveto (B) show");
    EXPECT_NE(page.find("[(A)]TJ\r\n40.5 0 Td\r\n[(B)]TJ\r\n"), std::string::npos) << page;
}

TEST_F(TextTest, FontChangeInsideTheTextObjectSelectsWithoutNewBT) {
    ASSERT_EQ(RunPS(DeviceFont("Other", "OtherSans").c_str()), 0);
    const std::string page = PdfContent(
        "/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show /Other findfont 10 scalefont setfont (B) show");
    EXPECT_NE(page.find("(A)]TJ\r\n/F1 1 Tf\r\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("BT"), page.rfind("BT")) << page;
}

TEST_F(TextTest, PaintingClosesTheTextObject) {
    const std::string page = PdfContent(
        "/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show 0 0 10 10 rectfill 100 600 moveto (B) show");
    const size_t et = page.find("]TJ\r\nET\r\n");
    ASSERT_NE(et, std::string::npos) << page;
    EXPECT_LT(et, page.find(" re") == std::string::npos ? page.find(" l") : page.find(" re")) << page;
    EXPECT_NE(page.find("BT", et), std::string::npos) << page;
}

// While the fonts are written at the end of a PDF or PostScript document,
// the progress names each font once, its value climbing from 100 by each
// font's share; an SVG document writes its fonts with its pages and says
// nothing.
TEST_F(TextTest, EachFontWrittenAtTheEndIsShownAsProgress) {
    ASSERT_EQ(RunPS(DeviceFont("Other", "OtherSans").c_str()), 0);
    static std::vector<std::pair<std::string, int>> shown;
    PDFWrite_Hooks.progress = [](const char* text, int value) { shown.emplace_back(text, value); };
    PDFWrite_SetParam("Embed_Fonts", 0);
    const std::string page =
        "/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show "
        "/Other findfont 10 scalefont setfont (B) show /TestSans findfont 12 scalefont setfont (a) show";
    const struct {
        const char* file;
        std::vector<std::pair<std::string, int>> expected;
    } table[] = {
        {"fonts.pdf", {{"Process font OtherSans", 100}, {"Process font TestSans", 150}}},
        {"fonts.ps", {{"Process font OtherSans", 100}, {"Process font TestSans", 150}}},
        {"fonts.svg", {}},
    };
    for (const auto& row : table) {
        shown.clear();
        ExportPage(row.file, page);
        EXPECT_EQ(shown, row.expected) << row.file;
    }
}

TEST_F(TextTest, EncodingDifferencesAndFontDictionaryWithWidths) {
    PDFWrite_SetParam("Embed_Fonts", 0);
    const std::string file =
        ExportPage("text.pdf", "/TestSans findfont 10 scalefont setfont 100 700 moveto (AB) show");
    EXPECT_NE(file.find("<< /Type /Encoding\r\n/Differences [ 32/space 65/A/B/C 97/a] >>"), std::string::npos)
        << file;
    EXPECT_NE(file.find("/Type /Font\r\n/Subtype /Type1\r\n/Name /F0\r\n/BaseFont /TestSans\r\n/Encoding "),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("/FirstChar 32\r\n/LastChar 97\r\n/Widths [250 "), std::string::npos) << file;
    EXPECT_NE(file.find("/FontFile 0 0 R"), std::string::npos) << file;
    // The page lists the font it uses.
    EXPECT_NE(file.find("/F0 "), std::string::npos);
}

// A font whose Encoding is missing or no 256-element array gets a
// resource without encoding: its dictionary names none and its runs are
// still written.
TEST_F(TextTest, FontsWithoutAUsableEncodingAreWrittenWithoutOne) {
    const struct {
        const char* change;
        const char* message;
    } cases[] = {
        {"currentdict /Encoding undef", "ERROR: There is no Encoding in font: Odd"},
        {"/Encoding 5 def", "ERROR: Invalid type of Encoding in font: Odd"},
        {"/Encoding [/A /B] def", "ERROR: Invalid size of Encoding in font: Odd"},
    };
    PDFWrite_SetParam("Embed_Fonts", 0);
    for (const auto& c : cases) {
        // The record is made first, so its widths still come from a full encoding.
        ASSERT_EQ(RunPS(("/Odd 10 dict begin /FontType 1 def /FontName /Odd def /FontMatrix [0.001 0 0 0.001 0 0] def "
                         "/FontInfo << /FontMatrix [0.001 0 0 0.001 0 0] >> def /Encoding 256 array def "
                         "0 1 255 { Encoding exch /.notdef put } for Encoding 65 /A put /Metrics << /A 500 >> def "
                         "/FID mark (Odd) 2 currentdict makefontID def " +
                         std::string(c.change) + " currentdict end /Odd exch definefont pop")
                            .c_str()),
                  0)
            << c.change;
        const std::string file = ExportPage("odd.pdf", "/Odd findfont 10 scalefont setfont 100 700 moveto (A) show");
        EXPECT_TRUE(MessagesContain(c.message)) << c.change;
        EXPECT_EQ(file.find("/Encoding "), std::string::npos) << c.change;
        EXPECT_NE(file.find("[(A)]TJ"), std::string::npos) << c.change;
    }
}

// Names with an underscore are multiple-master instances: the Adobe
// serif and sans instances are never embedded, other ones always and
// without the standard-font announcement.
TEST_F(TextTest, MultipleMasterInstanceNamesChooseTheirEmbedding) {
    const struct {
        const char* name;
        bool loaded;  // PDF.LoadFont was asked for its program
    } cases[] = {{"CMR10_x", true}, {"AdobeSerifMM_400", false}, {"AdobeSansMM_700", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(ChangeProcedures("/PDF.LoadFont { pop 5 } def"), 0);
        ASSERT_EQ(RunPS(DeviceFont("MM", c.name).c_str()), 0);
        const size_t before = Messages().size();
        const std::string file = ExportPage("mm.pdf", "/MM findfont 10 scalefont setfont 100 700 moveto (A) show");
        const auto posted = [&](const std::string& text) {
            for (size_t i = before; i < Messages().size(); ++i)
                if (Messages()[i].find(text) != std::string::npos) return true;
            return false;
        };
        EXPECT_EQ(posted("Not a dictionary"), c.loaded) << c.name;
        EXPECT_FALSE(posted("Embed SM: ")) << c.name;
        EXPECT_NE(file.find(std::string("/BaseFont /") + c.name), std::string::npos) << c.name;
        EXPECT_NE(file.find("/FontFile 0 0 R"), std::string::npos) << c.name;
    }
}

// A font made inside a save level goes with the restore; the widths its
// dictionary is written with at the end must not.
TEST_F(TextTest, WidthsOfAFontGoneWithARestoreAreKept) {
    PDFWrite_SetParam("Embed_Fonts", 0);
    const std::string file = ExportPage(
        "restored.pdf", "save " + DeviceFont("Brief", "BriefSans") +
                            "/Brief findfont 10 scalefont setfont 100 700 moveto (A) show restore "
                            "100 { 1024 string 0 1 1023 { 1 index exch 255 put } for pop } repeat");
    EXPECT_NE(file.find("/FirstChar 32\r\n/LastChar 97\r\n/Widths [250 "), std::string::npos) << file;
}

TEST_F(TextTest, StandardFontsStayResidentUnlessAskedToEmbed) {
    ASSERT_EQ(RunPS(DeviceFont("Times", "Times-Roman").c_str()), 0);
    const std::string ps = "/Times findfont 10 scalefont setfont 100 700 moveto (A) show";
    std::string file = ExportPage("std.pdf", ps);
    EXPECT_NE(file.find("/BaseFont /Times-Roman\r\n"), std::string::npos);
    EXPECT_EQ(file.find("/Widths"), std::string::npos);
    EXPECT_TRUE(MessagesContain("Resident SM: Times-Roman"));
    PDFWrite_SetParam("PDF_EmbedStdFonts", 1);
    PDFWrite_SetParam("Embed_Fonts", 0);
    file = ExportPage("std2.pdf", ps);
    EXPECT_NE(file.find("/Widths"), std::string::npos);
}

TEST_F(TextTest, SameNameWithTwoEncodingsGivesTwoResources) {
    ASSERT_EQ(RunPS(DeviceFont("Recoded", "TestSans", "/Encoding 256 array def "
                                                      "0 1 255 { Encoding exch /.notdef put } for Encoding 65 /B put")
                        .c_str()),
              0);
    PDFWrite_SetParam("Embed_Fonts", 0);
    const std::string file = ExportPage(
        "two.pdf", "/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show "
                   "/Recoded findfont 10 scalefont setfont (A) show");
    EXPECT_NE(file.find("/Name /F0"), std::string::npos);
    EXPECT_NE(file.find("/Name /F1"), std::string::npos);
    EXPECT_NE(file.find("/Differences [ 65/B]"), std::string::npos) << file;
}

// A font selected again is the resource it was unless its Encoding array
// now holds other names, another array took its place, or it has another
// name: then the pair of name and encoding it now has is a resource of its
// own.
TEST_F(TextTest, AFontSelectedAgainIsItsResourceUntilItsEncodingOrNameChanges) {
    struct Case {
        const char* change;
        bool second_resource;
        const char* written;
    };
    const Case cases[] = {
        {"", false, "/Differences [ 32/space 65/A/B/C 97/a]"},
        {"F /Encoding get 65 /A put", false, "/Differences [ 32/space 65/A/B/C 97/a]"},
        {"F /Encoding get 65 /B put", true, "/Differences [ 32/space 65/B/B/C 97/a]"},
        // The record reads the dictionary it was made of, not the scaled copy.
        {"/TestSans findfont /Encoding [ F /Encoding get aload pop ] dup 67 /A put put", true,
         "/Differences [ 32/space 65/A/B/A 97/a]"},
        {"/TestSans findfont /FontName /Renamed put", true, "/BaseFont /Renamed"},
    };
    PDFWrite_SetParam("Embed_Fonts", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A font of its own: the changes stay in the font they were made to.
        ASSERT_EQ(RunPS(DeviceFont("TestSans", "TestSans").c_str()), 0);
        const std::string file = ExportPage(
            "again.pdf", std::string("/F /TestSans findfont 10 scalefont def F setfont 100 700 moveto (A) show ") +
                             "F setfont (B) show " + c.change + " F setfont 100 600 moveto (A) show");
        EXPECT_NE(file.find("/Name /F0"), std::string::npos);
        EXPECT_EQ(file.find("/Name /F1") != std::string::npos, c.second_resource) << file;
        EXPECT_NE(file.find(c.written), std::string::npos) << file;
    }
}

TEST_F(TextTest, SvgTextUsesGlyphMapsAndPrivateUseCodes) {
    // Long: 40 units of U+00E9, more references than the glyph text holds.
    ASSERT_EQ(ChangeProcedures("/PDF.LoadToUnicodeMap { << /A 38 /B 9 /Long 80 string 0 2 79 { 1 index exch 1 add 233 put } "
                    "for >> << >> } def"),
              0);
    ASSERT_EQ(PDFWrite_LoadUnicodeMaps(), 1);
    const std::string long_text = SVGWrite_MapGlyph("Long", nullptr);
    EXPECT_GT(long_text.size(), 0u);
    EXPECT_EQ(long_text.size() % 6, 0u) << long_text;  // whole "&#xe9;" references only
    EXPECT_EQ(long_text.substr(0, 6), "&#xe9;");
    EXPECT_STREQ(SVGWrite_MapGlyph("A", nullptr), "&amp;");
    EXPECT_STREQ(SVGWrite_MapGlyph("B", nullptr), "&#xe009;");
    EXPECT_STREQ(SVGWrite_MapGlyph("uni00E9", nullptr), "&#xe9;");
    EXPECT_STREQ(SVGWrite_MapGlyph(".notdef", nullptr), "");
    PDFWrite_ForgetUnicodeMaps();
}

TEST_F(TextTest, UnicodeMapProcedureWithWrongResultsIsRefused) {
    const struct {
        const char* procedure;
        const char* message;
    } cases[] = {
        {"/PDF.LoadToUnicodeMap { << >> } def", "returns wrong number of arguments"},
        {"/PDF.LoadToUnicodeMap { << >> 5 } def", "returns wrong argument type"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ChangeProcedures(c.procedure), 0);
        RunPS("count /n exch def");
        EXPECT_EQ(PDFWrite_LoadUnicodeMaps(), 0) << c.procedure;
        EXPECT_TRUE(MessagesContain(c.message)) << c.procedure;
        EXPECT_EQ(PDFWrite_GlyphMap(), nullptr);
    }
}

// The prolog's own glyph map gives the ASCII glyphs their characters.
TEST_F(TextTest, SvgRunIsATspanWithTheMappedGlyphs) {
    const std::string body =
        SvgBody("/TestSans findfont 10 scalefont setfont 100 700 moveto (AB) show");
    EXPECT_NE(body.find("font-family=\"TestSans\" font-weight=\"400\" font-style=\"normal\" font-size=\"10\""),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\">AB</tspan>"), std::string::npos) << body;
    EXPECT_NE(body.find("</text>"), std::string::npos) << body;
}

// The text a reader copies from an SVG page holds the document's words:
// an accent drawn as a glyph of its own over or under its letter (TeX's
// \accent, a cedilla overlaid, a maths accent in another font) reads as
// the accented letter, precomposed where Unicode has the character, never
// as a bare mark; letters of two sizes on one baseline without a gap
// (small capitals made of two sizes) read as one word, and so do letters
// spaced out less than the narrowest word space.
TEST_F(TextTest, SvgTextReadsAsTheDocumentsWords) {
    ASSERT_EQ(RunPS((AccentFont("Ot") + AccentFont("Other")).c_str()), 0);
    // A font of drawing pieces named by their codes, as LaTeX's picture
    // fonts are.
    ASSERT_EQ(RunPS(DeviceFont("Pieces", "Pieces",
                               "Encoding 65 /a65 put Encoding 66 /a66 put Encoding 67 /a67 put Encoding 97 /a97 put "
                               "Encoding 32 /.notdef put",
                               "/a65 500 /a66 500 /a67 500 /a97 500")
                        .c_str()),
              0);
    const struct {
        const char* what;
        const char* ps;  // after "/Ot findfont 10 scalefont setfont"
        const char* reading;
    } cases[] = {
        {"accent before its letter", "100 700 moveto (c) show 104.16 700 moveto (\\023) show 104.44 700 moveto (e) show",
         "c\xC3\xA9 "},
        {"raised over a capital", "100.905 702 moveto (\\023) show 100 700 moveto (E) show", "\xC3\x89 "},
        {"accent ending the run before its letter", "100 700 moveto (a\\030) show 105 700 moveto (ca) show",
         "a\xC3\xA7" "a "},
        {"cedilla after its letter", "100 700 moveto (c) show 100 700 moveto (\\030) show (a) show",
         "\xC3\xA7" "a "},
        {"no precomposed character", "100 700 moveto (\\020) show 98.9 700 moveto (\\177) show",
         "\xC4\xB1\xCC\x88 "},
        {"maths accent in another font",
         "/Other findfont 10 scalefont setfont 103.5 702.5 moveto (_) show "
         "/Ot findfont 10 scalefont setfont 103.5 700 moveto (X) show",
         "\xE1\xBA\x8A "},
        // mathdots' \dddot: three dot accents side by side, only together
        // centred over the letter of another font.
        {"dot accents side by side",
         "/Other findfont 10 scalefont setfont 101.5 702.5 moveto (_) show 104 702.5 moveto (_) show "
         "106.5 702.5 moveto (_) show /Ot findfont 10 scalefont setfont 102.5 700 moveto (X) show",
         "\xE1\xBA\x8A\xCC\x87\xCC\x87 "},
        {"dot accents in one run", "101.5 702.5 moveto (__) show 102.5 700 moveto (X) show", "\xE1\xBA\x8A\xCC\x87 "},
        // bookmark's "\"O\"U": an accent raised over a capital lies
        // further in from the letter's edge than a word space.
        {"accented capital after a letter",
         "100 700 moveto (E) show 108.895 702.5 moveto (\\177) show 106.81 700 moveto (M) show",
         "EM\xCC\x88 "},
        {"accent over a cedilla, both before",
         "100 700 moveto (\\023) show 100 700 moveto (\\030) show 100 700 moveto (c) show", "\xE1\xB8\x89 "},
        {"accent stacked over another", "100 703 moveto (\\023) show 100 700.5 moveto (^) show 100 700 moveto (e) show",
         "\xE1\xBA\xBF "},
        {"accents after their letter",
         "100 700 moveto (X) show 101.25 700 moveto (_) show 101.25 700 moveto (\\177) show (a) show",
         "\xE1\xBA\x8A\xCC\x88" "a "},
        {"accent before and cedilla after",
         "98.9 700 moveto (\\177) show 100 700 moveto (\\020) show 99.17 700 moveto (\\030) show",
         "\xC4\xB1\xCC\xA7\xCC\x88 "},
        // "s\'{\^e}": TeX sets the outer accent after the s, beside the e.
        {"accent set beside another's letter",
         "100 700 moveto (c\\023) show 109.14 700 moveto (^) show 109.42 700 moveto (e) show",
         "c\xC2\xB4\xC3\xAA "},
        {"accent standing alone", "100 700 moveto (a) show 110 700 moveto (^) show 120 700 moveto (a) show",
         "a \xCB\x86 a "},
        {"accent a line above", "100 700 moveto (\\023) show 100 712 moveto (e) show", "\xC2\xB4 e "},
        {"subscript under a superscript",
         "100 700 moveto (X) show /Ot findfont 7 scalefont setfont 107.5 703.6 moveto (a) show "
         "107.5 697.5 moveto (c) show",
         "Xac "},
        {"text after a subscript, at a script's size",
         "/Ot findfont 7 scalefont setfont 100 700 moveto (X) show /Ot findfont 5 scalefont setfont "
         "105.25 697.5 moveto (a) show /Ot findfont 7 scalefont setfont 108.25 700 moveto (c) show",
         "Xac "},
        {"text after a subscript under a longer superscript",
         "100 700 moveto (X) show /Ot findfont 7 scalefont setfont 107.5 703.6 moveto (MM) show "
         "107.5 697.5 moveto (a) show /Ot findfont 10 scalefont setfont 120.84 700 moveto (c) show",
         "XMMac "},
        // e^{-x^2/2}dx
        {"text after a script within a script",
         "100 700 moveto (X) show /Ot findfont 7 scalefont setfont 107.5 703.6 moveto (a) show "
         "/Ot findfont 5 scalefont setfont 111 706 moveto (c) show /Ot findfont 7 scalefont setfont "
         "113.72 703.6 moveto (a) show /Ot findfont 10 scalefont setfont 117.82 700 moveto (M) show",
         "XacaM "},
        {"a radicand under its radical sign", "100 709.8 moveto (M) show 109.17 700 moveto (ca) show", "M ca "},
        {"a subscript of its text's size", "100 703.4 moveto (M) show 109.17 700 moveto (ca) show", "Mca "},
        {"a line starting under the end of the one before",
         "100 700 moveto (Ma) show 114.17 670 moveto (a) show", "Ma a "},
        {"a label set against a drawing piece",
         "/Pieces findfont 10 scalefont setfont 100 700 moveto (a) show /Ot findfont 10 scalefont setfont "
         "105 700 moveto (Ma) show /Pieces findfont 10 scalefont setfont (A) show",
         "\xEE\x81\xA1 Ma \xEE\x81\x81 "},
        {"small capitals of two sizes", "100 700 moveto (S) show /Ot findfont 8 scalefont setfont (MALL) show",
         "SMALL "},
        {"words a thin space apart", "100 700 moveto (Ma) show 115.87 700 moveto (Ma) show", "Ma Ma "},
        {"letters set in a listing's columns", "100 700 moveto (M) show 110.47 700 moveto (a) show", "Ma "},
    };
    for (const auto& c : cases) {
        const std::string body = SvgBody(std::string("/Ot findfont 10 scalefont setfont ") + c.ps);
        EXPECT_EQ(pellix::export_text::svg_reading(body), c.reading) << c.what << "\n" << body;
    }
}

// A path painted between two runs of a word (a frame's rule, \fbox's
// side) waits for the text element to close when the glyphs after it lie
// apart from it, so that the word is read whole; one that comes near a
// later glyph ends the element there, so that the glyph is still painted
// over it. One painted over an earlier glyph is written after it either way.
TEST_F(TextTest, SvgPathBetweenRunsKeepsTheWordWhereTheOrderCannotShow) {
    // At 20 points (A) ends at x = 110 and (B) follows on. The glyph box
    // reaches 14 points above the baseline and 4 below; (B) may paint from
    // x = 104, half its length before it, where another font shows it.
    ASSERT_EQ(RunPS(DeviceFont("Boxed", "Boxed", "/FontBBox [0 -200 600 700] def").c_str()), 0);
    const struct {
        const char* what;
        const char* path;  // painted between (A) and (B)
        int texts;
        const char* reading;
    } cases[] = {
        {"a rule far below the line", "100 680 40 0.5 rectfill", 1, "AB "},
        {"a stroke far to the left", "1 setlinewidth 20 690 moveto 20 720 lineto stroke", 1, "AB "},
        {"a rule over the earlier glyph", "100 705 2.5 0.5 rectfill", 1, "AB "},
        {"a rule a point and a half above the glyphs' reach", "100 715.5 40 0.5 rectfill", 1, "AB "},
        {"a rule half a point above the glyphs' reach", "100 714.5 40 0.5 rectfill", 2, "A B "},
        {"a rule through the later glyph", "110 705 10 0.5 rectfill", 2, "A B "},
        {"a stroke whose width reaches the later glyph", "6 setlinewidth 100 718 moveto 140 718 lineto stroke", 2,
         "A B "},
    };
    for (const auto& c : cases) {
        const std::string body = SvgBody(std::string("/Boxed findfont 20 scalefont setfont 100 700 moveto (A) show ") +
                                         c.path + " 110 700 moveto (B) show");
        EXPECT_EQ(pellix::export_text::svg_reading(body), c.reading) << c.what << "\n" << body;
        size_t texts = 0;
        for (size_t at = 0; (at = body.find("<text", at)) != std::string::npos; ++at) ++texts;
        EXPECT_EQ(texts, static_cast<size_t>(c.texts)) << c.what << "\n" << body;
        // The path is painted after the glyph before it, and under the
        // glyph after it where that glyph lies near it.
        const size_t path = body.find("<path");
        EXPECT_LT(body.find("</text>"), path) << c.what << "\n" << body;
        EXPECT_LT(path, c.texts == 1 ? body.size() : body.find(">B<")) << c.what << "\n" << body;
    }
}

// The text holds its last run back for an accent to join; raw SVG of a
// special, svgmark's elements and a frame's start still come after it.
TEST_F(TextTest, SvgWrittenAfterTextFollowsItsGlyphs) {
    const std::string path = HomePath("after-text.svg");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    ASSERT_EQ(RunPS("/TestSans findfont 10 scalefont setfont 100 700 moveto (AB) show"), 0);
    SVGWrite_Special("<circle r=\"1\"/>");
    ASSERT_EQ(RunPS("(BA) show mark /rect svgmark (A) show mark /Start svgframe"), 0);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string file = ReadFile(path);
    EXPECT_LT(file.find(">AB</tspan>"), file.find("<circle r=\"1\"/>")) << file;
    EXPECT_LT(file.find(">BA</tspan>"), file.find("<rect/>")) << file;
    EXPECT_NE(file.find(">A</tspan>"), std::string::npos) << file;
}

// A font program the prolog cannot give, or one that lacks what a Type 1
// program needs, is left out with its reason; the font dictionary is still
// written and its descriptor refers to no program.
TEST_F(TextTest, FontProgramsThatCannotBeEmbeddedAreLeftOutWithTheirReason) {
    const struct {
        const char* load;  // the body of PDF.LoadFont after the name is popped
        const char* message;
    } cases[] = {
        {"", "Can't load font"},
        {"5", "Not a dictionary"},
        {"<< >>", "Unknown font type"},
        {"<< /FontType /One >>", "Invalid type of Type entry"},
        {"<< /FontType 5 >>", "ERROR: Unsupported Font Type = 5"},
        {"<< /FontType 3 >>", "No BuildChar"},
        // A glyph procedure that fills a path is no bitmap glyph.
        {"<< /FontType 3 /BuildChar { pop pop 500 0 setcharwidth 0 0 100 100 rectfill } >>",
         "drawn by what a Type 3 glyph cannot hold"},
        {"<< /FontType 1 /Encoding [] /Private << /Subrs [] >> >>", "No CharStrings"},
        {"<< /FontType 1 /CharStrings << >> /Private << /Subrs [] >> >>", "No Encoding"},
        {"<< /FontType 1 /CharStrings << >> /Encoding [] >>", "No Private"},
        {"<< /FontType 1 /CharStrings << >> /Encoding [] /Private << >> >>", "No Subrs"},
        {"<< /FontType 1 /CharStrings << >> /Encoding [] /Private << /Subrs [] >> >>", "No FontName"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ChangeProcedures((std::string("/PDF.LoadFont { pop ") + c.load + " } def")), 0);
        const std::string file =
            ExportPage("broken.pdf", "/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show");
        EXPECT_TRUE(MessagesContain(c.message)) << c.load;
        EXPECT_NE(file.find("/BaseFont /TestSans\r\n"), std::string::npos) << c.load;
        EXPECT_NE(file.find("/FontFile 0 0 R"), std::string::npos) << c.load;
    }
}

// Text shown between pages has no content stream of its own: it must not
// land in the document file.
TEST_F(TextTest, TextOutsideAPageWritesNothing) {
    const std::string path = HomePath("between.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(RunPS("/TestSans findfont 10 scalefont setfont 100 700 moveto (A) show"), 0);
    PDFWrite_EndDoc();
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.find("BT"), std::string::npos);
    EXPECT_EQ(file.find("Tf"), std::string::npos);
}

// ToUnicode maps: integer and string values and uni names give entries;
// an encoding whose glyphs need no map gets none.
TEST_F(TextTest, ToUnicodeMapsCarryTheGlyphMapsValues) {
    PDFWrite_SetParam("Generate_Cmaps", 1);
    PDFWrite_SetParam("Embed_Fonts", 0);
    ASSERT_EQ(ChangeProcedures("/PDF.LoadToUnicodeMap { << /A 65 /B (\\000f\\000i) >> << /space true >> } def"), 0);
    ASSERT_EQ(RunPS(DeviceFont("Uni", "UniSans", "Encoding 68 /uni00E9 put").c_str()), 0);
    std::string file = ExportPage("cmap.pdf", "/Uni findfont 10 scalefont setfont 100 700 moveto (AB) show");
    ASSERT_NE(file.find("/ToUnicode "), std::string::npos) << file;
    EXPECT_NE(file.find("3 beginbfchar\r\n<41> <0041>\r\n<42> <00660069>\r\n<44> <00e9>\r\n"), std::string::npos)
        << file;
    EXPECT_TRUE(MessagesContain("ToUnicode CMAP: not mapped glyph: C"));

    ASSERT_EQ(RunPS(DeviceFont("Blank", "BlankSans", "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } "
                                                     "for Encoding 32 /space put")
                        .c_str()),
              0);
    file = ExportPage("nocmap.pdf", "/Blank findfont 10 scalefont setfont 100 700 moveto ( ) show");
    EXPECT_EQ(file.find("/ToUnicode"), std::string::npos) << file;
}

// A bitmap font drawn as text: its program is a Type 3 font whose
// BuildChar paints an image mask. The document gets a Type 3 font of the
// glyphs shown (here A, not B), each a glyph procedure with its advance and
// box (d1) and the mask inline, named through the text's encoding and read
// through its ToUnicode map.
TEST_F(TextTest, BitmapFontBecomesAType3FontOfTheGlyphsShown) {
    PDFWrite_SetParam("Generate_Cmaps", 1);
    PDFWrite_SetParam("PDF_Compression", 0);
    ASSERT_EQ(ChangeProcedures("/PDF.LoadToUnicodeMap { << /A 16#2022 >> << >> } def"), 0);
    // Glyph space is the text font's: 1000 units to the em. The 2 x 2
    // mask paints its top left and bottom right samples.
    ASSERT_EQ(ChangeProcedures("/PDF.LoadFont { pop << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] /Encoding "
                    "/TestSans findfont /Encoding get /BuildChar { pop pop 500 0 setcharwidth 100 -50 translate "
                    "300 400 scale 2 2 true [2 0 0 -2 0 2] <8040> imagemask } >> } def"),
              0);
    const std::string file =
        ExportPage("bitmap.pdf", "/TestSans findfont 10 scalefont setfont 100 700 moveto (AA) show");
    EXPECT_NE(file.find("/Subtype /Type3\r\n/Name /F0\r\n/FontMatrix [0.001 0 0 0.001 0 0]\r\n"
                        "/FontBBox [100 -50 400 350 ]\r\n/CharProcs "),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("/ToUnicode "), std::string::npos) << file;
    EXPECT_NE(file.find("/FirstChar 32\r\n/LastChar 97\r\n/Widths [250 "), std::string::npos) << file;
    const size_t procedures = file.find("<<\r\n/A ");
    ASSERT_NE(procedures, std::string::npos) << file;
    EXPECT_EQ(file.find("/B ", procedures), std::string::npos) << "only the glyphs shown";
    EXPECT_NE(file.find("500 0 100 -50 400 350 d1\r\nq\r\n300 0 0 400 100 -50 cm\r\nBI\r\n/W 2\r\n/H 2\r\n"
                        "/IM true\r\n/BPC 1\r\n/F /AHx\r\nID\r\n7F\r\nBF\r\n>\r\nEI\r\nQ\r\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("/FontDescriptor"), std::string::npos) << file;
}

// A letter of a bitmap font with an accent set over it reads as the
// accented letter, and the page's SVG font gets a glyph of that character
// too: the letter's painted runs and the accent's, raised where the page
// draws it. The font has 100 units to the em, the SVG font 1000: the
// accent raised 2 pt at 10 pt lies 200 units up.
TEST_F(TextTest, BitmapFontsAccentedLetterGetsItsGlyph) {
    // As the DVI prolog makes a PK font: a Type 3 font of its own kind,
    // which the writer takes as a text font.
    ASSERT_EQ(RunPS("/Pk 10 dict begin /FontType 3 def /FontName /Pk def /FontMatrix [0.01 0 0 0.01 0 0] def "
                    "/FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for "
                    "Encoding 101 /e put Encoding 19 /acute put "
                    "/BuildChar { exch begin Encoding exch get /e eq { 0 0 } { 0 70 } ifelse 50 0 setcharwidth "
                    "translate 50 20 scale 1 1 true [1 0 0 -1 0 1] <FF> imagemask end } def "
                    "currentdict end dup /FontName get 3 2 index makefontID 1 index exch /FID exch put "
                    "definefont pop /PkText /Pk findfont PDFWrite.bitmapfont definefont pop"),
              0);
    const std::string file = ExportPage(
        "bitmap.svg", "/PkText findfont 10 scalefont setfont 100 702 moveto (\\023) show 100 700 moveto (e) show");
    EXPECT_NE(file.find(">&#xe9;</tspan>"), std::string::npos) << file;
    EXPECT_NE(file.find("<glyph unicode=\"&#xe9;\" horiz-adv-x=\"500\" d=\"M0 0 L500 0 L500 200 L0 200 Z"
                        "M0 900 L500 900 L500 1100 L0 1100 Z\""),
              std::string::npos)
        << file;
}

// A glyph whose character is a quotation mark (or another of XML's
// markup characters) is written into the SVG font's unicode attribute as
// a reference: raw, it would end the attribute and let the font's names
// write markup.
TEST_F(TextTest, MarkupCharactersOfGlyphsAreEscapedInTheSvgFont) {
    ASSERT_EQ(RunPS("/Marks 10 dict begin /FontType 3 def /FontName /Marks def /FontMatrix [0.01 0 0 0.01 0 0] def "
                    "/FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for "
                    "Encoding 34 /quotedbl put Encoding 38 /ampersand put Encoding 60 /less put "
                    "/BuildChar { pop pop 50 0 setcharwidth 50 20 scale 1 1 true [1 0 0 -1 0 1] <FF> imagemask } def "
                    "currentdict end dup /FontName get 3 2 index makefontID 1 index exch /FID exch put "
                    "definefont pop /MarksText /Marks findfont PDFWrite.bitmapfont definefont pop"),
              0);
    const std::string file =
        ExportPage("marks.svg", "/MarksText findfont 10 scalefont setfont 100 700 moveto (\"&<) show");
    for (const char* glyph : {"<glyph unicode=\"&#34;\"", "<glyph unicode=\"&amp;\"", "<glyph unicode=\"&lt;\""})
        EXPECT_NE(file.find(glyph), std::string::npos) << glyph << "\n" << file;
    EXPECT_EQ(file.find("unicode=\"\"\""), std::string::npos) << file;
}

}  // namespace
