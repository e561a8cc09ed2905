// The bookmarks a DVI file carries as hyperref writes them for dvips: the
// outline pdfmarks of its first page, read as text (never run), and those
// of a document latex makes here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/outline_marks.h"
#include "peer_support.h"

namespace {

// Tests the reading of outline marks at two levels. A table of special strings goes through
// DVI_Read_Outline_Mark one by one, with the expected fields beside each. Then a document typeset
// by latex is opened and its marks are flattened to strings, so that their order, counts, titles
// and destinations are compared at once.
struct MarkCase {
    const char* name;
    std::string special;
    bool bookmark;
    int count;
    std::string title;
    std::string destination;
};

class OutlineMarkRead : public testing::TestWithParam<MarkCase> {};

TEST_P(OutlineMarkRead, ReadsTheMarksPairs) {
    const MarkCase& c = GetParam();
    DVI_OutlineMark mark;
    // The result itself is compared, so a refusal can be the right answer. The fields are looked
    // at only for a bookmark; in the refused cases the expected 0 and empty strings are not
    // checked.
    ASSERT_EQ(DVI_Read_Outline_Mark(c.special, &mark), c.bookmark);
    if (!c.bookmark) return;
    EXPECT_EQ(mark.count, c.count);
    EXPECT_EQ(mark.title, c.title);
    EXPECT_EQ(mark.destination, c.destination);
}

// Some expected titles need working out. The octal escapes give the six bytes FE FF 00 49 00 6E,
// and the explicit length 6 keeps the string from ending at the first zero byte. In <41 42 4> the
// missing last digit counts as 0, so the bytes are 41 42 40, or "AB@". A backslash before a line
// end joins the lines and leaves nothing in the title.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineMarkRead,
    testing::Values(
        MarkCase{"Hyperref", "ps:SDict begin [/Count -1/Dest (section.1) cvn/Title (Intro) /OUT pdfmark end", true,
                 -1, "Intro", "section.1"},
        MarkCase{"NoChildrenWrittenMinusZero",
                 "ps:SDict begin [/Count -0/Dest (subsection.1.1) cvn/Title (Deeper) /OUT pdfmark end", true, 0,
                 "Deeper", "subsection.1.1"},
        MarkCase{"NoCountAtAll", "ps: [/Title (Plain) /Dest /here /OUT pdfmark", true, 0, "Plain", "here"},
        MarkCase{"Utf16TitleInOctalEscapes",
                 "ps:SDict begin [/Count 2/Dest (s) cvn/Title (\\376\\377\\000I\\000n) /OUT pdfmark end", true, 2,
                 std::string("\xFE\xFF\0I\0n", 6), "s"},
        MarkCase{"EscapesNestedParenthesesAndAJoinedLine",
                 "ps: [/Dest (a\\(b\\)) cvn /Title (x (y) \\\\ \\t\\\nz) /OUT pdfmark", true, 0, "x (y) \\ \tz",
                 "a(b)"},
        MarkCase{"HexTitleAndOddDigit", "ps: [/Title <41 42 4> /Dest (d) /OUT pdfmark", true, 0, "AB@", "d"},
        MarkCase{"ArraysAndDictionariesSkipped",
                 "ps: [/Color [1 0 [0]] /Action << /S /GoTo /D (x) >> /Title (T) /Dest (d) /OUT pdfmark", true, 0,
                 "T", "d"},
        MarkCase{"ALinkIsNoBookmark", "ps:SDict begin [/View [/XYZ H.V]/Dest (page.1) cvn /DEST pdfmark end", false,
                 0, "", ""},
        MarkCase{"NoDestinationNoBookmark", "ps: [/Title (T) /OUT pdfmark", false, 0, "", ""},
        MarkCase{"OutWithoutPdfmark", "ps: [/Title (T) /Dest (d) /OUT def", false, 0, "", ""},
        MarkCase{"NotPostScript", "html:<a name=\"/OUT\">", false, 0, "", ""},
        MarkCase{"UnclosedString", "ps: [/Title (T /Dest (d) /OUT pdfmark", false, 0, "", ""},
        MarkCase{"UnclosedArray", "ps: [/Color [1 0 /Title (T) /Dest (d) /OUT pdfmark", false, 0, "", ""}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// A document latex makes with hyperref's dvips driver, run twice as its
// bookmarks need: its outline in order, nested by the counts.
TEST(OutlineMarks, AreTheBookmarksOfAHyperrefDocument) {
    TempFolder folder;
    const char* source = R"(\documentclass{article}
\usepackage[dvips]{hyperref}
\begin{document}
\section{Intro}
\subsection{Deeper}
\newpage
\section{Second}
\end{document}
)";
    ASSERT_TRUE(Run_Latex(folder.path(), "marks", source));
    ASSERT_TRUE(Run_Latex(folder.path(), "marks", source));
    DVI_Document* document = Open_DVI_Document(folder.file("marks.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> read;
    for (const DVI_OutlineMark& mark : DVI_Outline_Marks(document)) {
        // Bytes 0 and 1 are the mark, then come pairs of high and low byte, so the low bytes lie
        // at 3, 5, 7 and so on. "Intro" takes 12 bytes and is read from 3, 5, 7, 9 and 11.
        std::string title;
        // UTF-16 behind its byte-order mark: the ASCII letters.
        for (size_t i = 3; i < mark.title.size(); i += 2) title += mark.title[i];
        read.push_back(std::to_string(mark.count) + " " + title + " " + mark.destination);
    }
    // Intro has one child, and the minus sign means that it is shown closed; the other two have no
    // children and count 0.
    EXPECT_EQ(read, (std::vector<std::string>{"-1 Intro section.1", "0 Deeper subsection.1.1", "0 Second section.2"}));
    // Keeps the document from staying in the cache after the test.
    DVI_Document_Cache_Clear();
}

}  // namespace
