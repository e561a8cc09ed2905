// What a document can put into an export: links only where viewers
// navigate, the writer's own procedures whatever the document redefines,
// and in SVG and HTML only escaped text and the drawing markup the filter
// lets through.
#include <gtest/gtest.h>

#include <string>

#include "ps/safe_mode.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_outline.h"
#include "writers/svg_features.h"
#include "writers/svg_markup_filter.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using HostileContentTest = WriterTest;

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

size_t refusals() {
    size_t n = 0;
    for (const std::string& m : Messages()) n += m.find("Link refused, not a navigation target") != std::string::npos;
    return n;
}

// One page with a link to target drawn around a square; the file (the
// first page's for SVG).
std::string export_link(const std::string& name, const std::string& target) {
    const std::string path = HomePath(name);
    EXPECT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    EXPECT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    SVGWrite_BeginLink(target.c_str());
    EXPECT_EQ(RunPS("0 0 10 10 rectfill"), 0);
    SVGWrite_EndLink();
    PDFWrite_AddLink(0, -1000, 1000, 0, target.c_str(), nullptr);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    return ReadFile(path);
}

TEST_F(HostileContentTest, OnlyNavigationLinksAreWritten) {
    const struct {
        const char* target;
        bool pdf;  // a PDF link annotation is written
        bool svg;  // an SVG <a> is written
    } cases[] = {
        {"http://example.org/a", true, true},
        {"HTTPS://example.org/", true, true},
        {"mailto:someone@example.org", true, true},
        {"chapter2.pdf", false, true},
        {"javascript:app.alert(1)", false, false},
        {"JavaScript:alert(1)", false, false},
        {"java\tscript:alert(1)", false, false},
        {"vbscript:x", false, false},
        {"data:text/html,<script>alert(1)</script>", false, false},
        // SVG drops "file:" from a relative path (a file beside the pages);
        // a path from the root is a local file, refused (without its
        // scheme it read as a link to the web host "etc").
        {"file:chapter2.pdf", false, true},
        {"file:///etc/passwd", false, false},
        {"launch:/usr/bin/xterm", false, false},
    };
    for (const auto& c : cases) {
        size_t before = refusals();
        const std::string pdf = export_link("link.pdf", c.target);
        EXPECT_EQ(count_of(pdf, "/Subtype /Link"), c.pdf ? 1u : 0u) << c.target;
        EXPECT_EQ(pdf.find("JavaScript"), std::string::npos) << c.target;
        EXPECT_EQ(refusals() - before, c.pdf ? 0u : 1u) << c.target;
        before = refusals();
        const std::string svg = export_link("link.svg", c.target);
        EXPECT_EQ(count_of(svg, "<a "), c.svg ? 1u : 0u) << c.target << svg;
        EXPECT_EQ(count_of(svg, "script:"), 0u) << c.target;
        EXPECT_EQ(refusals() - before, c.svg ? 0u : 1u) << c.target;
    }
    EXPECT_NE(export_link("web.pdf", "http://example.org/a(b)").find("/A << /S /URI /URI (http://example.org/a\\(b\\)) >>"),
              std::string::npos);
}

// The document redefines the writer's procedures where it can reach them
// and tries to change their strings in place: the export is the writer's.
TEST_F(HostileContentTest, ADocumentCannotChangeTheWritersProcedures) {
    const int scope = PS_BeginDocument();
    // Every string the real procedures hold refuses a store.
    EXPECT_EQ(RunPS("/changed 0 def [ /PDF.HyperShell /PSWrite.Prolog /PDFWrite.framepage ] { load { "
                    "    dup type /stringtype eq { { 0 (X) putinterval /changed changed 1 add def } stopped pop } "
                    "    { pop } ifelse } forall } forall "
                    "changed 0 ne { /a-string-of-the-writer-was-changed undefined } if"),
              0);
    EXPECT_EQ(RunPS("/PDF.HyperShell { pop pop pop pop pop (/A << /S /JavaScript /JS (app.alert\\(1\\)) >>) true } def "
                    "/PDFWrite.escape { pop (\\) /S /Launch /F \\() } def "
                    "systemdict /internaldict get /PDFWrite_ThisPage "
                    "{ (/AA << /O << /S /JavaScript /JS (x) >> >>\\n) writestring } put "
                    "1183615869 internaldict /PDFWrite_ThisPage { (/AA << >>\\n) writestring } put"),
              0);
    const std::string pdf = export_link("hostile.pdf", "http://example.org/");
    PS_EndDocument(scope);
    EXPECT_NE(pdf.find("/A << /S /URI /URI (http://example.org/) >>"), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find("JavaScript"), std::string::npos);
    EXPECT_EQ(pdf.find("/Launch"), std::string::npos);
    EXPECT_EQ(pdf.find("/AA"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

// The operators with which the prolog writes objects of its own write
// nothing a document asks for.
TEST_F(HostileContentTest, ADocumentWritesNoObjectsOfItsOwn) {
    const std::string path = HomePath("objects.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    const int scope = PS_BeginDocument();
    for (const char* ps : {"<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /JavaScript /JS (x) >> >> "
                           "PDFWrite.SaveObject",
                           "1 PDFWrite.RegisterAnnotation"}) {
        EXPECT_NE(RunPS(ps), 0) << ps;
        EXPECT_EQ(gtest_graphics::LastErrorName(), "invalidaccess") << ps;
        RunPS("clear");
    }
    PS_EndDocument(scope);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(path);
    EXPECT_EQ(pdf.find("JavaScript"), std::string::npos);
    EXPECT_EQ(pdf.find("/Annots"), std::string::npos);
}

TEST_F(HostileContentTest, SvgLinkTargetsAreEscaped) {
    const std::string svg = export_link("quote.svg", "http://example.org/\"onmouseover=\"alert(1)<x>");
    EXPECT_NE(svg.find("<a xlink:href=\"http://example.org/&quot;onmouseover=&quot;alert(1)&lt;x&gt;"), std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("\"onmouseover"), std::string::npos) << svg;
}

TEST_F(HostileContentTest, TheMarkupFilterKeepsDrawingOnly) {
    const struct {
        const char* raw;
        const char* clean;  // none: refused whole
    } cases[] = {
        {"<text x=\"1\">a &amp; b &lt; c</text>", "<text x=\"1\">a &amp; b &lt; c</text>"},
        {"<g onload=\"alert(1)\"><script>alert(2)</script><rect width='5' onclick=\"x\"/></g>",
         "<g><rect width=\"5\"/></g>"},
        {"<a xlink:href=\"java&#115;cript:alert(1)\"><circle r=\"1\"/></a>", "<a><circle r=\"1\"/></a>"},
        {"<a href=\"#sec\" xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:script/></a>", "<a href=\"#sec\"></a>"},
        {"<use xlink:href=\"http://example.org/x.svg#a\"/><use xlink:href=\"#a\"/>", "<use/><use xlink:href=\"#a\"/>"},
        {"<image xlink:href=\"figure.png\" width=\"2\"/>", "<image xlink:href=\"figure.png\" width=\"2\"/>"},
        {"<foreignObject><div>hi</div></foreignObject><set attributeName=\"href\" to=\"javascript:x\"/><rect/>",
         "<rect/>"},
        {"<path d='M0,0 L$x,$-y'/><!-- a comment -->", "<path d=\"M0,0 L$x,$-y\"/>"},
        // Nothing a viewer fetches by itself leads away from the page and
        // its folder: a web image, a network path, a url() to either, CSS
        // escapes that could spell one; a link to click may go to the web.
        {"<image xlink:href=\"http://example.org/x.png\"/><image href=\" //example.org/x.png\"/>",
         "<image/><image/>"},
        {"<image xlink:href=\"\\\\example.org\\x.png\"/>", "<image/>"},
        {"<rect style=\"fill:url(http://example.org/p.svg#g)\" width=\"1\"/><rect fill=\"URL( '//example.org/p#g' )\"/>",
         "<rect width=\"1\"/><rect/>"},
        {"<rect style=\"fill:u\\72l(x)\"/><rect fill=\"url(#g)\" mask=\"url(pattern.svg#m)\"/>",
         "<rect/><rect fill=\"url(#g)\" mask=\"url(pattern.svg#m)\"/>"},
        {"<a href=\"http://example.org/\"><text>site</text></a><a href=\"//example.org/\"></a>",
         "<a href=\"http://example.org/\"><text>site</text></a><a></a>"},
        // Well-formed or refused: only a group may be left open for a
        // later special, or end one an earlier special began.
        {"</g><g transform=\"scale(2)\"><rect/>", "</g><g transform=\"scale(2)\"><rect/>"},
        {"<text>left open", nullptr},
        {"<text>a</tspan>", nullptr},
        {"</text>", nullptr},
        {"<rect width=5/>", nullptr},
        {"<![CDATA[<script>alert(1)</script>]]>", nullptr},
        {"<rect", nullptr},
    };
    for (const auto& c : cases) {
        std::string clean, why;
        const bool read = SVGMarkup_Filter(c.raw, &clean, &why);
        EXPECT_EQ(read, c.clean != nullptr) << c.raw;
        if (read && c.clean) {
            EXPECT_EQ(clean, c.clean) << c.raw;
        }
    }
}

TEST_F(HostileContentTest, SpecialsAndSvgmarkPassTheFilter) {
    const std::string path = HomePath("marks.svg");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    SVGWrite_Special("<g onload=\"alert(1)\"><script>alert(2)</script><rect width=\"5\"/></g>");
    EXPECT_EQ(SVGWrite_Special("<!DOCTYPE svg>"), 0);
    ASSERT_EQ(RunPS("mark /onload (alert\\(3\\)) /script svgmark "
                    "mark /onclick (x) /width (5\"/><script>alert\\(4\\)</script>) /rect svgmark "
                    "mark /xlink:href (javascript:alert\\(5\\)) /a true svgmark mark /a false svgmark"),
              0);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string svg = ReadFile(path);
    EXPECT_EQ(svg.find("<script"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("onload"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("onclick"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("javascript"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g><rect width=\"5\"/></g>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<rect width=\"5&quot;/&gt;&lt;script&gt;alert(4)&lt;/script&gt;\"/>"), std::string::npos)
        << svg;
    EXPECT_TRUE(MessagesContain("SVG special ignored"));
}

// Titles come as bytes or as UTF-16 (big or little endian, from a
// bookmark's hex string): each way, markup in them is text.
TEST_F(HostileContentTest, OutlineTitlesOfTheHtmlIndexAreEscaped) {
    const std::string markup = "<script>alert(1)</script> & more";
    std::string big = "\xFE\xFF", little = "\xFF\xFE";
    for (char c : markup) {
        big += std::string(1, '\0') + c;
        little += std::string(1, c) + '\0';
    }
    for (const std::string& title : {markup, big, little}) {
        PDFWrite_ResetOutlines();
        ASSERT_EQ(PDFWrite_AddOutline(0, reinterpret_cast<const unsigned char*>(title.data()),
                                      static_cast<int>(title.size()), "d1", OUTLINE_AT_LEVEL),
                  1);
        const std::string path = HomePath("titles.html");
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
        PDFWrite_Destination("d1", 0, 100);
        PDFWrite_EndPage();
        PDFWrite_EndDoc();
        PDFWrite_ResetOutlines();
        const std::string index = ReadFile(HomePath("titles_toc.html"));
        EXPECT_EQ(index.find("<script"), std::string::npos) << index;
        EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more</a>"), std::string::npos) << index;
    }
}

}  // namespace
}  // namespace writer_tests
