// SVG links, the navigation bar, frame animation, svg specials and
// svgmark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/svg_features.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using SvgFeatureTest = WriterTest;

// Pages 0 .. count - 1 of output, each drawn by ps with page.number
// defined; the file of the first page.
std::string export_pages(const std::string& output, int count, const std::string& ps) {
    const std::string path = HomePath(output);
    // The range has to cover all pages before the document starts, as the loop writes each of
    // them.
    PDFWrite_SetRange(0, count - 1);
    EXPECT_EQ(PDFWrite_StartDoc(path.c_str(), count), 1);
    for (int page = 0; page < count; ++page) {
        // The following page is announced before the current one begins; on the last page this is
        // count, one past the end.
        PDFWrite_SetNextPage(page + 1);
        EXPECT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        EXPECT_EQ(RunPS(("/page.number " + std::to_string(page) + " def " + ps).c_str()), 0) << ps;
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    // Whatever extension output has, the pages are SVG files: book.html has its first page in
    // book.svg. The name must contain a dot for the cut to work.
    std::string first = path.substr(0, path.rfind('.')) + ".svg";
    return ReadFile(first);
}

struct LinkCase {
    const char* output;
    const char* target;
    const char* expected;  // the <a> tag, or none
};

TEST_F(SvgFeatureTest, LinksTakeTheFormOfTheirTarget) {
    // A dvv target takes the extension of the output, and HTML output also names the parent frame.
    // A leading blank and FILE: are dropped, and a name without extension gets the output's. Other
    // extensions and web addresses stay as they are. A local name becomes the file of its page.
    const LinkCase cases[] = {
        {"book.html", "chap2.dvv#sec", "<a xlink:href=\"chap2.html#sec\" target=\"_parent\">"},
        {"book.svg", "chap2.dvv#sec", "<a xlink:href=\"chap2.svg#sec\">"},
        {"book.svg", "  FILE:notes", "<a xlink:href=\"notes.svg\">"},
        {"book.svg", "x.pdf", "<a xlink:href=\"x.pdf\">"},
        {"book.svg", "http://example.org/a.html#top", "<a xlink:href=\"http://example.org/a.html#top\">"},
        {"book.svg", "#here", "<a xlink:href=\"book.svg\">"},
        {"book.svg", "#nowhere", nullptr},
    };
    for (const LinkCase& c : cases) {
        const std::string path = HomePath(c.output);
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
        // The destination is set before the link begins, so that #here can be resolved when the
        // link needs its page.
        PDFWrite_Destination("here", 0, 100);
        SVGWrite_BeginLink(c.target);
        // Two squares are painted under one link: the tag must stand before the first and stay
        // open across the second.
        ASSERT_EQ(RunPS("0 0 10 10 rectfill 20 20 10 10 rectfill"), 0);
        SVGWrite_EndLink();
        PDFWrite_EndPage();
        PDFWrite_EndDoc();
        const std::string svg = ReadFile(HomePath("book.svg"));
        // An unresolved local name writes no tag at all, so the squares are still drawn but lead
        // nowhere.
        if (!c.expected) {
            EXPECT_EQ(svg.find("<a "), std::string::npos) << c.target;
            EXPECT_TRUE(MessagesContain("WARNING: Unresolved local reference: #nowhere"));
            continue;
        }
        // Written when the first thing is painted, closed at the end.
        EXPECT_NE(svg.find(std::string(" ") + c.expected + "\r\n<path "), std::string::npos) << c.target << "\n" << svg;
        EXPECT_NE(svg.find(" </a>\r\n</svg>"), std::string::npos) << c.target;
    }
}

TEST_F(SvgFeatureTest, TheNavigationBarLinksOnlyToOtherPages) {
    SVGWrite_NavBarProps.flags = 4;  // shown, at the top left
    const std::string first = export_pages("nav.svg", 2, "");
    EXPECT_NE(first.find("<filter id=\"NBFilter\">"), std::string::npos);
    EXPECT_NE(first.find("<path filter=\"url(#NBFilter)\" fill=\"#B0B0B0\" transform=\"translate(60,60)\" "
                         "d=\"M0,0L112,0L112,30L0,30Z\"/>"),
              std::string::npos);
    // First and previous page: flat and unlinked on the first page.
    EXPECT_NE(first.find("<path fill=\"#000080\" transform=\"translate(70,65)\""), std::string::npos);
    // These two buttons have no filter, which would give them their raised look, and no link. The
    // next one, at 121, has both, since a second page exists.
    EXPECT_NE(first.find("<path fill=\"#000080\" transform=\"translate(94,65)\""), std::string::npos);
    EXPECT_NE(first.find(" <a xlink:href=\"nav_p1.svg\">\r\n<path filter=\"url(#NBFilter)\" fill=\"#000080\" "
                         "transform=\"translate(121,65)\""),
              std::string::npos);
    const std::string second = ReadFile(HomePath("nav_p1.svg"));
    EXPECT_NE(second.find(" <a xlink:href=\"nav.svg\">"), std::string::npos);
    // The closing quote and bracket in the search text match the end of a link tag, so this finds
    // a link to the page's own file.
    EXPECT_EQ(second.find("nav_p1.svg\">"), std::string::npos) << "no link of a page to itself";
}

TEST_F(SvgFeatureTest, FramesAnimateInTheirDurations) {
    // The second frame sets no duration and keeps the 0.5 of the first. The total is 0.5 + 0.5 + 1
    // = 2 seconds, and the frames start at 0, 0.5 / 2 = 0.25 and 1 / 2 = 0.5. The Next right
    // before End adds no empty fourth frame.
    const std::string svg = export_pages(
        "frames.svg", 1,
        "mark /Start svgframe mark /Dur 0.5 /Params svgframe 0 0 10 10 rectfill mark /Next svgframe "
        "20 0 10 10 rectfill mark /Next svgframe mark /Dur 1 /Params svgframe 40 0 10 10 rectfill "
        "mark /Next svgframe mark /End svgframe");
    // The frames must be defined in defs, where they are not drawn by themselves. A missing frame
    // gives npos, which is not less, so it fails too.
    for (const char* frame : {"<g id=\"Fr1\">", "<g id=\"Fr2\">", "<g id=\"Fr3\">"})
        EXPECT_LT(svg.find(frame), svg.find("</defs>")) << frame;
    EXPECT_NE(svg.find("<use x=\"0\" y=\"0\" xlink:href=\"#Fr1\">\r\n  <animate attributeType=\"XML\" "
                       "attributeName=\"xlink:href\"\r\n    begin=\"0s\" dur=\"2s\" repeatCount=\"indefinite\" "
                       "fill=\"freeze\"\r\n    values=\"#Fr1;#Fr2;#Fr3\"\r\n    keyTimes=\"0;0.25;0.5\"\r\n  />\r\n</use>"),
              std::string::npos)
        << svg;
}

TEST_F(SvgFeatureTest, SpecialsKeepTheirGroupsBalanced) {
    const std::string path = HomePath("special.svg");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // The path is left unpainted, so that the specials can use its point and outline: $x is 100,
    // $-y is the negated SVG y, -792, and $p is the path data.
    ASSERT_EQ(RunPS("newpath 0 0 moveto 100 0 lineto"), 0);
    // With no group open, a closing tag is refused with 0 and must not reach the file.
    EXPECT_EQ(SVGWrite_Special("</g>"), 0);
    // A group begun and ended in one special is nothing to close later.
    EXPECT_EQ(SVGWrite_Special("<g><rect width=\"1\"/></g>"), 1);
    // This group is left open on purpose. The inner one is closed by its own special, and the page
    // end has to close this one.
    SVGWrite_Special("<g transform=\"translate($x,$-y)\"><path d=\"$p\"/>$$");
    SVGWrite_Special("<g>");
    SVGWrite_Special("</g>");
    // Elements other than groups may not outlive their special.
    EXPECT_EQ(SVGWrite_Special("<text>left open"), 0);
    // The text element above was refused as a whole, so there is nothing for this tag to close.
    EXPECT_EQ(SVGWrite_Special("</text>"), 0);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    // The test needs the xmllint program; it returns 0 for well-formed XML, which unbalanced
    // groups would break.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    EXPECT_TRUE(MessagesContain("SVG special ignored, an element left open"));
    const std::string body = ReadFile(path).substr(ReadFile(path).find("</defs>"));
    EXPECT_NE(body.find("<g transform=\"translate(100,-792)\"><path d=\"M0,792 L100,792 \"/>\r\n<g>\r\n</g>\r\n</g>\r\n"),
              std::string::npos)
        << body;
    // A third closing tag would mean that the refused one or the balanced group had been counted
    // as still open.
    EXPECT_EQ(body.find("</g>\r\n</g>\r\n</g>"), std::string::npos);
}

struct MarkCase {
    const char* ps;
    const char* expected;  // none: nothing written
};

TEST_F(SvgFeatureTest, SvgmarkWritesElementsFromPairs) {
    // Pairs become attributes in the order given, and the last name is the element. With true it
    // is opened, with false closed. In a transform, each name takes the array or number after it.
    // A procedure is run for its value: at 100 0 it leaves 200 0, and y 0 becomes 792.
    const MarkCase cases[] = {
        {"mark /fill (red) /width 10 /opacity 0.5 /rect svgmark", "<rect fill=\"red\" width=\"10\" opacity=\"0.5\"/>"},
        {"mark /transform [ /translate [10 20] /scale 2 ] /g true svgmark mark /g false svgmark",
         "<g transform=\" translate(10,20) scale(2)\">\r\n</g>\r\n"},
        {"100 0 moveto mark /at {currentpoint exch 2 mul exch} /text true svgmark", "<text at=\"200,792\">"},
        {"mark /g false svgmark", nullptr},
    };
    for (const MarkCase& c : cases) {
        const std::string body = export_pages("mark.svg", 1, c.ps);
        // Cutting at the end of defs leaves just the page's own elements, so a case that writes
        // nothing can be compared exactly.
        const std::string page = body.substr(body.find("</defs>"));
        if (c.expected)
            EXPECT_NE(page.find(c.expected), std::string::npos) << c.ps << "\n" << page;
        else
            EXPECT_EQ(page, "</defs>\r\n</svg>\r\n") << c.ps;
        // svgmark has to take everything down to and including its mark. Operands left behind make
        // this stop, and RunPS then does not return 0.
        EXPECT_EQ(RunPS("count 0 ne { stop } if"), 0) << c.ps;
    }
}

}  // namespace
}  // namespace writer_tests
