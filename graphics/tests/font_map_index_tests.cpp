// The index of a font map's lines by TeX and PostScript name: which line
// a name finds (the first of its TeX name, else the first of its
// PostScript name, comments never), in a small map and in a large one
// whose names crowd the tables, and the lines a part of a PostScript
// name finds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "graphics/font_map_index.h"

namespace {

const char kMap[] =
    "% cmr10 Commented <no.pfb\n"
    "cmr10 CMR10 <cmr10.pfb\n"
    "cmr10 Other <other.pfb\n"
    "ptmr8r Times-Roman \"TeXBase1Encoding ReEncodeFont\" <8r.enc <utmr8a.pfb\n"
    " indented Indented <i.pfb\n"
    "\ttabbed Tabbed <t.pfb\n"
    "#hash Hash <h.pfb\n"
    "*star Star <s.pfb\n"
    ";semi Semi <m.pfb\n"
    "\n"
    "Times-Roman ptmrX <y.pfb\n"
    "zz CMR10 <late.pfb\n"
    "lonely\n"
    "crlf\tCRLF  <c.pfb\r\n"
    "last Last <l.pfb";

std::string words_of_line(const FontMapIndex& index, std::string_view font) {
    std::string joined;
    for (std::string_view word : FontMapWords(index.line_naming(font)))
        joined += (joined.empty() ? "" : "|") + std::string(word);
    return joined;
}

TEST(FontMapIndex, ANameFindsTheFirstLineOfItsTeXNameElseOfItsPostScriptName) {
    const FontMapIndex index{std::string(kMap)};
    const struct {
        const char* font;
        const char* words;
    } cases[] = {
        {"cmr10", "cmr10|CMR10|<cmr10.pfb"},
        {"CMR10", "cmr10|CMR10|<cmr10.pfb"},  // its first line, not zz's
        {"Other", "cmr10|Other|<other.pfb"},  // a later line of a TeX name still gives its PostScript name
        {"Times-Roman", "Times-Roman|ptmrX|<y.pfb"},  // a TeX name goes before an earlier PostScript name
        {"ptmr8r", "ptmr8r|Times-Roman|\"TeXBase1Encoding|ReEncodeFont\"|<8r.enc|<utmr8a.pfb"},
        {"lonely", "lonely"},
        {"crlf", "crlf|CRLF|<c.pfb"},
        {"CRLF", "crlf|CRLF|<c.pfb"},
        {"last", "last|Last|<l.pfb"},
        {"zz", "zz|CMR10|<late.pfb"},
        // Comments: a line that is blank or begins with %, #, *, ;, a blank or a tab.
        {"Commented", ""}, {"indented", ""}, {"Indented", ""}, {"tabbed", ""}, {"Tabbed", ""},
        {"hash", ""}, {"#hash", ""}, {"Hash", ""}, {"star", ""}, {"Semi", ""},
        {"cmr1", ""}, {"cmr100", ""}, {"", ""}, {"<cmr10.pfb", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of_line(index, c.font), c.words) << c.font;
}

TEST(FontMapIndex, EmptyAndCommentOnlyMapsFindNothing) {
    for (const char* text : {"", "\n\n", "% cmr10 CMR10\n", " cmr10 CMR10"}) {
        const FontMapIndex index{std::string(text)};
        EXPECT_EQ(index.line_naming("cmr10"), "") << text;
        EXPECT_TRUE(index.lines_whose_ps_name_contains("CMR").empty()) << text;
    }
    EXPECT_EQ(FontMapIndex().line_naming("cmr10"), "");
}

// Names that crowd the tables: every TeX and PostScript name finds its
// own first line, every name that is not there finds nothing.
TEST(FontMapIndex, EveryNameOfALargeMapFindsItsFirstLine) {
    std::string text;
    const int kFonts = 5000;
    for (int i = 0; i < kFonts; ++i) text += "f" + std::to_string(i) + " P" + std::to_string(i) + " <f.pfb\n";
    // Second lines of the same names come after all the first ones.
    for (int i = 0; i < kFonts; i += 7) text += "f" + std::to_string(i) + " P" + std::to_string(i) + " <second.pfb\n";
    const FontMapIndex index{std::move(text)};
    for (int i = 0; i < kFonts; ++i) {
        const std::string tex = "f" + std::to_string(i), ps = "P" + std::to_string(i);
        const std::string first = tex + " " + ps + " <f.pfb";
        ASSERT_EQ(index.line_naming(tex), first);
        ASSERT_EQ(index.line_naming(ps), first);
        ASSERT_EQ(index.line_naming("x" + tex), "");
        ASSERT_EQ(index.line_naming(tex + "x"), "");
    }
}

TEST(FontMapIndex, APartOfAPostScriptNameFindsEachNamesFirstLineInTheMapsOrder) {
    const FontMapIndex index{std::string(kMap)};
    const std::vector<std::string_view> want = {"cmr10 CMR10 <cmr10.pfb", "crlf\tCRLF  <c.pfb\r"};
    EXPECT_EQ(index.lines_whose_ps_name_contains("R1"), std::vector<std::string_view>{want[0]});
    const std::vector<std::string_view> with_c = index.lines_whose_ps_name_contains("C");
    EXPECT_EQ(with_c, want);
    EXPECT_EQ(index.lines_whose_ps_name_contains("Roman"),
              std::vector<std::string_view>{"ptmr8r Times-Roman \"TeXBase1Encoding ReEncodeFont\" <8r.enc <utmr8a.pfb"});
    EXPECT_TRUE(index.lines_whose_ps_name_contains("Semi").empty());
    EXPECT_TRUE(index.lines_whose_ps_name_contains("nowhere").empty());
}

}  // namespace
