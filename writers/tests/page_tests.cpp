// Pages: the page object and its annotations, links to named destinations
// and through the prolog, registered annotations, mirroring, and the
// destinations object.
#include <gtest/gtest.h>

#include <string>

#include "graphics/drivers/driver_params.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using PageTest = WriterTest;

// The page object's text, from "/Type /Page" to its "endobj".
std::string page_object(const std::string& pdf) {
    // The line break in the search text keeps "/Type /Pages" from matching. When there is no page
    // object the result is empty, so a later search in it finds nothing and the expectation fails.
    const size_t start = pdf.find("/Type /Page\r\n");
    return start == std::string::npos ? "" : pdf.substr(start, pdf.find("endobj", start) - start);
}

TEST_F(PageTest, APageWithoutLinksHasNoAnnotations) {
    const std::string pdf = ExportPage("plain.pdf", "0 0 10 10 rectfill");
    EXPECT_EQ(pdf.find("/Annots"), std::string::npos);
    EXPECT_EQ(pdf.find("/Subtype /Link"), std::string::npos);
    EXPECT_NE(page_object(pdf).find("/Resources <<\r\n/Font 6 0 R\r\n/ProcSet 2 0 R\r\n>>\r\n/Contents 5 0 R"),
              std::string::npos);
}

TEST_F(PageTest, LinksToNamedDestinationsAndRegisteredAnnotations) {
    // This hook stands in for a label lookup: "late" lies on page 0, and -1 means unknown. It lets
    // a link resolve although the test never calls PDFWrite_Destination for that name.
    PDFWrite_Hooks.find_label_page = [](const char* name) { return std::string(name) == "late" ? 0 : -1; };
    const std::string path = HomePath("links.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // 1000 units below the top edge: 72 points.
    PDFWrite_Destination("sec1", 0, 1000);
    // Units are thousandths of an inch, and y grows upwards from the top edge, unlike the downward
    // y given to PDFWrite_Destination. On a 792 point page, y -2000 becomes 792 - 144 = 648 and x
    // 3000 becomes 216.
    PDFWrite_AddLink(1000, -2000, 3000, -1000, "#sec1", "/Border [0 0 0]");
    PDFWrite_AddLink(0, 0, 10, 10, "#late", nullptr);
    PDFWrite_AddLink(0, 0, 10, 10, "#nowhere", "");
    PDFWrite_AddLink(0, -1000, 1000, 0, "http://example.org/a(b)", nullptr);
    // Registration hands back the object number it was given. The number 12 is also the one a link
    // receives later, which shows that the annotation array does not merge equal numbers.
    EXPECT_EQ(PDFWrite_RegisterAnnotation(12, 0), 12);
    EXPECT_EQ(PDFWrite_RegisterAnnotation(15, 0), 15);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(path);

    EXPECT_NE(pdf.find("/Type /Annot\r\n/Subtype /Link\r\n/Rect [72 648 216 720]\r\n/Border [0 0 0]\r\n/Dest /sec1\r\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /Link\r\n/Rect [0 792 0.72 792.72]\r\n/Dest /late"), std::string::npos);
    EXPECT_NE(pdf.find("/A << /S /URI /URI (http://example.org/a\\(b\\)) >>"), std::string::npos);
    // Objects: 5 content, 6 fonts, 7 page, 8 annotation array, then the
    // four links newest first (9 to 12) and the destinations (14).
    EXPECT_NE(page_object(pdf).find("/Annots 8 0 R"), std::string::npos);
    // After the four links come the registered annotations, also newest first: 15, then 12. The
    // second 12 is the registered one, not a repeat of the link.
    EXPECT_NE(pdf.find("8 0 obj\r\n[9 0 R 10 0 R 11 0 R 12 0 R 15 0 R 12 0 R ]"), std::string::npos);
    // The destinations object takes the number straight after the last link.
    EXPECT_NE(pdf.find("/Dests 13 0 R"), std::string::npos);
    // 1000 units down is 72 points, so y is 792 - 72 = 720. The null leaves the reader's zoom
    // unchanged.
    EXPECT_NE(pdf.find("/sec1 << /D [7 0 R /XYZ 0 720 null] >>"), std::string::npos);
    // Only the hook knows "late", yet it gets an entry pointing at the page object 7. Its y is
    // left out of the comparison.
    EXPECT_NE(pdf.find("/late << /D [7 0 R /XYZ 0 "), std::string::npos);
    // A name that neither a destination nor the hook resolves gets no entry and is reported when
    // the document is written.
    EXPECT_EQ(pdf.find("/nowhere <<"), std::string::npos);
    EXPECT_TRUE(MessagesContain("Found unresolved destination: nowhere"));
}

TEST_F(PageTest, PageObjectsAreReservedOnceAndOnlyForDocumentPages) {
    EXPECT_EQ(PDFWrite_PageObject(0), 0);
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("pages.pdf").c_str(), 2), 1);
    // Asking for page 1 before any page has begun reserves the first free number, 5. Asking again
    // must give the same number, since earlier references may already hold it.
    const int second = PDFWrite_PageObject(1);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(PDFWrite_PageObject(1), second);
    // The document has two pages, so index 2 is past the end. Both it and -1 give 0, the same
    // answer as without a document.
    EXPECT_EQ(PDFWrite_PageObject(2), 0);
    EXPECT_EQ(PDFWrite_PageObject(-1), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(HomePath("pages.pdf"));
    // Kids follow page order, not number order: page 0 is written after the reservation and gets
    // 8, while page 1 still uses its reserved 5.
    EXPECT_NE(pdf.find("/Kids [8 0 R 5 0 R ]\r\n/Count 2"), std::string::npos);
    EXPECT_NE(pdf.find("5 0 obj\r\n<<\r\n/Type /Page"), std::string::npos);
}

TEST_F(PageTest, NothingIsRegisteredOrLinkedWithoutADocument) {
    // Failure is 0 where an object number is returned, a number PDF does not give to ordinary
    // objects, and null where a link or destination is returned.
    EXPECT_EQ(PDFWrite_RegisterAnnotation(12, 0), 0);
    EXPECT_EQ(PDFWrite_AddLink(0, 0, 1, 1, "#a", nullptr), nullptr);
    EXPECT_EQ(PDFWrite_Destination("a", 0, 0), nullptr);
}

TEST_F(PageTest, MirroredPagesBeginWithTheFlip) {
    PDFWrite_Settings.PDF_MirrorImage = 1;
    RunPS("595 842 setpagesize");
    // The matrix maps x to 595 - x, so x = 10 lands at 585. It must come first in the stream,
    // because it affects just the operators after it.
    EXPECT_EQ(PdfContent("").rfind("-1 0 0 1 595 0 cm\r\n", 0), 0u);
    // The flip needs the page width, so with a zero size the page is refused with an error and no
    // content.
    PS_Graphics.page_width = PS_Graphics.page_height = 0;
    EXPECT_EQ(PdfContent(""), "");
    EXPECT_TRUE(MessagesContain("ERROR: Can't mirror image with undefined page size"));
}

TEST_F(PageTest, ADocumentStartedOverAnOpenPageKeepsNoneOfIt) {
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("abandoned.pdf").c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // The gsave and grestore leave the interpreter's own gray as it was. A 0.125 in the next
    // document could then come only from output kept from this page, which is never ended.
    RunPS("gsave 0.125 setgray 0 0 10 10 rectfill grestore");
    const std::string content = PdfContent("0.75 setgray 0 0 10 10 rectfill");
    EXPECT_EQ(content.find("0.125"), std::string::npos) << content;
    EXPECT_EQ(content.rfind("0.75 g\r\n", 0), 0u) << content;
}

// Pages begin where the description happens to be: inside its saves.
TEST_F(PageTest, ARestoreInThePageLeavesTheWriterItsFiles) {
    for (const char* name : {"saved.pdf", "saved.svg", "saved.ps"}) {
        PDFWrite_SetParam("PDF_Compression", 9);
        PDFWrite_SetRange(0, 1);
        const std::string path = HomePath(name);
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
        for (int page = 0; page < 2; ++page) {
            // The save is made before the page begins and restored in its middle. In PostScript a
            // restore closes files opened since the save, so files the writer opens in
            // PDFWrite_BeginPage must not depend on it.
            ASSERT_EQ(RunPS("/page.save save def"), 0);
            ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1) << name;
            ASSERT_EQ(RunPS("0.5 setgray 0 0 10 10 rectfill page.save restore"), 0);
            // Painted after the restore, this square shows whether the output is still being
            // written.
            ASSERT_EQ(RunPS("20 20 10 10 rectfill"), 0);
            PDFWrite_EndPage();
        }
        PDFWrite_EndDoc();
        EXPECT_FALSE(MessagesContain("ERROR")) << name;
    }
    // Compression is for PDF streams: the SVG files are the ones named.
    for (const char* svg : {"saved.svg", "saved_p1.svg"}) EXPECT_EQ(ReadFile(HomePath(svg)).rfind("<?xml", 0), 0u) << svg;
    const std::string ps = ReadFile(HomePath("saved.ps"));
    // The first "%%Page: 2 2" must also be the last page comment of all. Were both missing the two
    // positions would be equal, but the next search would then fail.
    EXPECT_EQ(ps.find("%%Page: 2 2"), ps.rfind("%%Page: "));
    EXPECT_NE(ps.find("20 20 m", ps.find("%%Page: 2 2")), std::string::npos);
    const std::string pdf = ReadFile(HomePath("saved.pdf"));
    // Each content stream is as long as its Length says.
    for (size_t at = pdf.find("/Length "); at != std::string::npos; at = pdf.find("/Length ", at + 1)) {
        const long length = std::stol(pdf.substr(at + 8));
        // Both "/Length " and "stream" with its line break are 8 characters long, hence the two
        // offsets of 8. The newline before endstream is not counted in the length, so it is part
        // of the text compared.
        const size_t data = pdf.find("stream\r\n", at) + 8;
        EXPECT_EQ(pdf.compare(data + static_cast<size_t>(length), 10, "\nendstream"), 0) << length;
    }
}

TEST_F(PageTest, AnEmptyCompressedPageIsAnEmptyPlainStream) {
    PDFWrite_SetParam("PDF_Compression", 9);
    const std::string pdf = ExportPage("empty.pdf", "");
    // No Filter entry stands between the length and the stream, although compression is on. The
    // drawn page below does get the filter, which shows that the setting was in force.
    EXPECT_NE(pdf.find("/Length 0\r\n>>\r\nstream\r\n\nendstream"), std::string::npos);
    const std::string drawn = ExportPage("drawn.pdf", "0 0 10 10 rectfill");
    EXPECT_NE(drawn.find("\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n"), std::string::npos);
}

}  // namespace
}  // namespace writer_tests
