// The document outline: how items find their parents, the PDF outline
// tree with its counts and links, and the HTML index page of an SVG
// export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_outline.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

// The outline is state of the writer that is kept between calls, so it is emptied before and after
// each test. Items left by one test would otherwise become parents or siblings of the next one's.
class OutlineTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        PDFWrite_ResetOutlines();
    }
    void TearDown() override {
        PDFWrite_ResetOutlines();
        WriterTest::TearDown();
    }
    // Adds an item whose first number is its level in the tree, 0 being the top. The result is 1
    // when the item was taken and 0 when the level is refused.
    static int add(int level, const char* title, const char* destination) {
        return PDFWrite_AddOutline(level, reinterpret_cast<const unsigned char*>(title),
                                   static_cast<int>(std::strlen(title)), destination, OUTLINE_AT_LEVEL);
    }
    // A one-page PDF whose destinations d1 .. d4 lie on its page.
    std::string export_pdf() {
        const std::string path = HomePath("outline.pdf");
        EXPECT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        EXPECT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
        // The destinations are set while the page is open. The items may be added before the
        // document starts, as the tests do, because the names are only looked up during the
        // export.
        for (const char* name : {"d1", "d2", "d3", "d4"}) PDFWrite_Destination(name, 0, 100);
        PDFWrite_EndPage();
        PDFWrite_EndDoc();
        return ReadFile(path);
    }
};

// A missing item reads as "-", so a comparison fails with a message instead of following a null
// pointer.
std::string title_of(const PDFOutlineItem* item) {
    return item ? std::string(reinterpret_cast<const char*>(item->title), static_cast<size_t>(item->title_length)) : "-";
}

// The object that holds the text, from "n 0 obj" to "endobj".
std::string object_with(const std::string& pdf, const std::string& text) {
    const size_t at = pdf.find(text);
    if (at == std::string::npos) return "";
    // The text lies somewhere inside the object, so the search goes back to the nearest " 0 obj"
    // and then to the start of that line. The result therefore begins with the object's number,
    // which a test below uses to check a link.
    const size_t start = pdf.rfind(" 0 obj", at);
    const size_t line = pdf.rfind("\n", start);
    return pdf.substr(line + 1, pdf.find("endobj", at) - line - 1);
}

TEST_F(OutlineTest, ItemsFindTheirParents) {
    // A level-2 item under a level-0 one gets a generated parent between.
    ASSERT_EQ(add(0, "A", "d1"), 1);
    ASSERT_EQ(add(2, "B", "d2"), 1);
    const PDFOutlineItem* root = PDFWrite_OutlineRoot();
    EXPECT_EQ(title_of(root), "A");
    // Level 1 was skipped, so the writer made the item in between itself. B stays at depth 2, as
    // asked.
    EXPECT_EQ(title_of(root->first_child), "(unnamed)");
    EXPECT_EQ(title_of(root->first_child->first_child), "B");

    // A first item at level 1, then one at level 0: a generated root.
    PDFWrite_ResetOutlines();
    // There is no item to hang a level 1 on, so a generated one takes the top. The level 0 item
    // that follows becomes its sibling and does not replace it.
    ASSERT_EQ(add(1, "first", "d1"), 1);
    ASSERT_EQ(add(0, "second", "d2"), 1);
    root = PDFWrite_OutlineRoot();
    EXPECT_EQ(title_of(root), "(unnamed)");
    EXPECT_EQ(title_of(root->first_child), "first");
    EXPECT_EQ(title_of(root->next_sibling), "second");

    // Both levels lie outside the accepted range, one too deep and one negative, and are refused
    // with 0.
    EXPECT_EQ(add(32, "deep", "d1"), 0);
    EXPECT_EQ(add(-1, "high", "d1"), 0);
}

// The tree as "depth:title" lines, depth first.
void walk(const PDFOutlineItem* item, int depth, std::vector<std::string>* out) {
    // Siblings are followed by the loop and children by recursion, so the call depth grows with
    // the nesting and not with the number of items.
    for (; item; item = item->next_sibling) {
        out->push_back(std::to_string(depth) + ":" +
                       std::string(reinterpret_cast<const char*>(item->title), static_cast<size_t>(item->title_length)));
        walk(item->first_child, depth + 1, out);
    }
}

// Counted items (pdfoutline, Distiller's outline marks) go under the item
// still waiting for children; the count's sign does not change the tree.
TEST_F(OutlineTest, CountedItemsGoUnderTheItemWaitingForChildren) {
    // In "closed and nested", A waits for one child and gets a. That one waits for two, gets x and
    // y, and with both counts used up B returns to the top. In the last case A expects three
    // children and gets one, and the tree simply ends there.
    const struct {
        const char* name;
        std::vector<std::pair<int, const char*>> items;  // count, title
        std::vector<std::string> tree;
    } cases[] = {
        {"flat", {{0, "A"}, {0, "B"}}, {"0:A", "0:B"}},
        {"two children", {{2, "A"}, {0, "a1"}, {0, "a2"}, {0, "B"}}, {"0:A", "1:a1", "1:a2", "0:B"}},
        {"closed and nested", {{-1, "A"}, {-2, "a"}, {0, "x"}, {0, "y"}, {0, "B"}},
         {"0:A", "1:a", "2:x", "2:y", "0:B"}},
        {"children that never come", {{3, "A"}, {0, "a1"}}, {"0:A", "1:a1"}},
    };
    for (const auto& c : cases) {
        PDFWrite_ResetOutlines();
        for (const auto& [count, title] : c.items)
            ASSERT_EQ(PDFWrite_AddOutline(count, reinterpret_cast<const unsigned char*>(title),
                                          static_cast<int>(std::strlen(title)), "d1", OUTLINE_COUNTED),
                      1)
                << c.name;
        std::vector<std::string> tree;
        walk(PDFWrite_OutlineRoot(), 0, &tree);
        EXPECT_EQ(tree, c.tree) << c.name;
    }
    // A reset forgets the items that waited for children.
    PDFWrite_ResetOutlines();
    // One item was placed by level and P still waits for five children when the reset comes. If
    // the waiting survived, Q would be placed under an item that is gone; instead it is the only
    // one, at depth 0.
    add(0, "level", "d1");
    ASSERT_EQ(PDFWrite_AddOutline(5, reinterpret_cast<const unsigned char*>("P"), 1, "d1", OUTLINE_COUNTED), 1);
    PDFWrite_ResetOutlines();
    ASSERT_EQ(PDFWrite_AddOutline(0, reinterpret_cast<const unsigned char*>("Q"), 1, "d1", OUTLINE_COUNTED), 1);
    std::vector<std::string> tree;
    walk(PDFWrite_OutlineRoot(), 0, &tree);
    EXPECT_EQ(tree, std::vector<std::string>{"0:Q"});
}

TEST_F(OutlineTest, ParentsAreWrittenClosedWithTheirCounts) {
    add(0, "Chapter", "d1");
    add(1, "Section 1", "d2");
    add(1, "Section 2", "d3");
    add(0, "Appendix", "d4");
    const std::string pdf = export_pdf();
    EXPECT_NE(pdf.find("/Outlines "), std::string::npos);
    EXPECT_NE(object_with(pdf, "/Type /Outlines").find("/Count 3\r\n"), std::string::npos);
    // Chapter has two children, and the minus sign in its count tells a reader to show it closed.
    const std::string chapter = object_with(pdf, "/Title (Chapter)");
    EXPECT_NE(chapter.find("/Dest /d1"), std::string::npos) << chapter;
    EXPECT_NE(chapter.find("/Count -2"), std::string::npos) << chapter;
    // Section 2 is the last child of Chapter, so it links back to Section 1 and has no next item.
    // Appendix is on the level above and must not appear as its neighbour.
    EXPECT_NE(object_with(pdf, "/Title (Section 2)").find("/Prev "), std::string::npos);
    EXPECT_EQ(object_with(pdf, "/Title (Section 2)").find("/Next "), std::string::npos);
}

TEST_F(OutlineTest, AnItemWithoutDestinationIsLeftOutAndItsNeighboursMeet) {
    // The hook stands in for the lookup of document labels: "label" is on page 0, and -1 means
    // that the name is unknown. The name "nowhere" is therefore neither a destination nor a label.
    PDFWrite_Hooks.find_label_page = [](const char* name) { return std::strcmp(name, "label") == 0 ? 0 : -1; };
    add(0, "one", "d1");
    add(0, "lost", "nowhere");
    add(0, "two", "label");
    const std::string pdf = export_pdf();
    EXPECT_TRUE(MessagesContain("WARNING: There is no bookmark destination: nowhere"));
    EXPECT_EQ(pdf.find("(lost)"), std::string::npos);
    const std::string one = object_with(pdf, "/Title (one)");
    const std::string two = object_with(pdf, "/Title (two)");
    // object_with starts its result at the object number, so the text up to the first blank is
    // that number.
    const std::string two_number = two.substr(0, two.find(' '));
    // The item between the two was dropped, so the link of the first must lead straight to the
    // second and not to an object that was never written.
    EXPECT_NE(one.find("/Next " + two_number + " 0 R"), std::string::npos) << one << two;
    // The label is an explicit destination on the page object.
    EXPECT_NE(two.find("/Dest [7 0 R /FitH null]"), std::string::npos) << two;
    // The count covers the two items that were written, without the lost one.
    EXPECT_NE(object_with(pdf, "/Type /Outlines").find("/Count 2\r\n"), std::string::npos);
}

TEST_F(OutlineTest, AnHtmlExportGetsAnIndexPage) {
    add(0, "Intro", "d1");
    add(1, "Details", "d2");
    const std::string path = HomePath("doc.html");
    // The range covers both pages, index 0 and index 1, and each becomes an SVG file of its own.
    PDFWrite_SetRange(0, 1);
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        // Each name lies on a page of its own, so the links in the index must lead to different
        // files: d1 to doc.svg and d2 to doc_p1.svg.
        PDFWrite_Destination(page ? "d2" : "d1", page, 100);
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    // The index is read only after PDFWrite_EndDoc. Its name is that of the exported file with
    // "_toc" added before the extension.
    const std::string index = ReadFile(HomePath("doc_toc.html"));
    EXPECT_NE(index.find("<title>doc.svg Document Outline and Page Index</title>"), std::string::npos) << index;
    // Details is a child of Intro, so its entry is in a list nested after its parent's link. The
    // target is the name of the frame that shows the pages, and it has to agree with the frame
    // page checked below.
    EXPECT_NE(index.find("<li><a href=\"doc.svg\" target=\"rod2ire-main\">Intro</a>\r\n<ul>\r\n"
                         "<li><a href=\"doc_p1.svg\" target=\"rod2ire-main\">Details</a>\r\n</ul>\r\n"),
              std::string::npos)
        << index;
    // The prolog's frame page holds the index and the pages.
    const std::string frames = ReadFile(path);
    EXPECT_NE(frames.find("<frame src=\"doc_toc.html\" name=\"rod2ire-toc\">\n<frame src=\"doc.svg\" "
                          "name=\"rod2ire-main\">"),
              std::string::npos)
        << frames;
    // The page list counts from 1 while the file names count from 0 and leave the first page
    // without a suffix: page 2 is doc_p1.svg.
    EXPECT_NE(index.find("<li>Pages\r\n<ul>\r\n<li><a href=\"doc.svg\" target=\"rod2ire-main\">1</a>\r\n"
                         "<li><a href=\"doc_p1.svg\" target=\"rod2ire-main\">2</a>\r\n</ul>"),
              std::string::npos)
        << index;
}

}  // namespace
}  // namespace writer_tests
