// The text matchers, the label matcher and the reading of source specials,
// fed directly the way the page interpreter feeds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi/search/label_matcher.h"
#include "dvi/source_special.h"
#include "dvi/search/text_matcher.h"

namespace {

// Reads each byte as unsigned, so "\xC0" becomes 192; a plain signed char would widen into a huge
// code that no 256-entry table covers.
std::vector<uint32_t> codes_of(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (unsigned char c : text)
        codes.push_back(c);
    return codes;
}

// Feeds `runs` as one page, the way a scan hands them out.
void feed_page(TextMatcher* matcher, const std::vector<std::string>& runs, bool unicode)
{
    // Has to come after the caller has set matcher->record, because the reset sizes its position
    // list from the record's pattern. One reset per page, not per run, lets a match carry over
    // from run to run.
    Reset_Matcher(matcher);
    // Page-wide index of the run's first code. Hyphens count too, so after "well-" the next run
    // starts at 5, and the expected start and end values are on this scale.
    int first = 0;
    for (const std::string& run : runs) {
        std::vector<uint32_t> codes = codes_of(run);
        int count = static_cast<int>(codes.size());
        if (unicode)
            DVI_Match_Unicode_Text(matcher, codes.data(), count, 3 * 65536, first);
        else
            DVI_Match_Text(matcher, codes.data(), count, 3 * 65536, first);
        first += count;
    }
}

// Maps every eight-bit code to itself, so a test only has to override the codes it wants to turn
// into ligatures.
CodeMap identity_map()
{
    CodeMap map;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint16_t>(i);
    return map;
}

struct TextCase {
    // Doubles as the gtest case name, so it must be unique within its list and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> runs;
    std::string pattern;
    int start_index;     // where the search begins on the page
    int end;             // -1: not found
};

// gtest finds this overload through the argument's namespace and prints the name when a case
// fails, instead of a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class EightBitMatch : public testing::TestWithParam<TextCase> {};

// Relies on a fresh record having a negative end: the matcher returns at once when end is already
// set, and a miss is recognised by end staying at -1.
TEST_P(EightBitMatch, FindsWhatTheViewerFinds)
{
    const TextCase& c = GetParam();
    DVI_SearchRecord record;
    record.text = c.pattern;
    record.length = static_cast<int>(c.pattern.size());
    record.start = c.start_index;
    TextMatcher matcher;
    matcher.record = &record;
    feed_page(&matcher, c.runs, false);
    EXPECT_EQ(record.end, c.end);
    if (c.end >= 0) {
        // feed_page passes 3 * 65536 as the vertical position, and the matcher divides it by
        // 65536.
        EXPECT_EQ(record.top, 3);
    }
}

// "no_backtracking" pins down the simple restart: in "aaab" the third a drops the progress from 2
// to 1, then b meets the second a of "aab" and clears it. "after_the_start_index" skips the pair
// at 0 because reading begins at index 1, so the hit ends at 4. In "cyrillic_pairs_fold" 0xC0
// folds to 0xE0 and 0xA8 to 0xB8.
INSTANTIATE_TEST_SUITE_P(Cases, EightBitMatch, testing::Values(
    TextCase{"either_case", {"Hello World"}, "wORLD", 0, 11},
    TextCase{"across_runs", {"Hel", "lo"}, "hello", 0, 5},
    TextCase{"across_a_hyphen", {"well-", "known"}, "wellknown", 0, 10},
    TextCase{"no_backtracking", {"aaab"}, "aab", 0, -1},
    TextCase{"after_the_start_index", {"abab"}, "ab", 1, 4},
    TextCase{"start_beyond_the_page", {"abab"}, "ab", 9, -1},
    TextCase{"cyrillic_pairs_fold", {"\xC0\xA8"}, "\xE0\xB8", 0, 2},
    TextCase{"absent", {"nothing here"}, "zebra", 0, -1}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct UnicodeCase {
    const char* name;
    std::vector<std::string> runs;
    std::u16string pattern;
    // Index of the code holding the first matched letter; ignored when end is -1.
    int start;
    int end;
};

void PrintTo(const UnicodeCase& c, std::ostream* os) { *os << c.name; }

class UnicodeMatch : public testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeMatch, FindsWithLigaturesAndBacktracking)
{
    const UnicodeCase& c = GetParam();
    CodeMap map = identity_map();
    map[0x0C] = 0xFB01;   // fi, where OT1 fonts keep it
    map[0x0E] = 0xFB03;   // ffi
    DVI_SearchRecord record;
    record.unicode_text = c.pattern;
    record.length = static_cast<int>(c.pattern.size());
    TextMatcher matcher;
    matcher.record = &record;
    // The Unicode matcher does nothing without a code map, so even the cases without ligatures
    // need one.
    matcher.code_map = &map;
    feed_page(&matcher, c.runs, true);
    EXPECT_EQ(record.end, c.end);
    if (c.end >= 0) {
        EXPECT_EQ(record.start, c.start);
    }
}

// In "abaabab" the a at index 3 breaks "aba"; only the one-letter prefix survives, so the match
// runs from 3 to 7. A ligature is a single index however many letters it spells: "office" takes
// four codes and ends at 4. Its runs are split after \x0E because in one literal the letters c and
// e would be read as further hex digits of the escape.
INSTANTIATE_TEST_SUITE_P(Cases, UnicodeMatch, testing::Values(
    UnicodeCase{"backtracks", {"aaab"}, u"aab", 1, 4},
    UnicodeCase{"backtracks_over_a_longer_border", {"abaabab"}, u"abab", 3, 7},
    UnicodeCase{"fi_ligature", {"\x0Cle"}, u"file", 0, 3},
    UnicodeCase{"ffi_ligature_inside", {"o\x0E", "ce"}, u"office", 0, 4},
    UnicodeCase{"hyphen_skipped", {"co-", "op"}, u"coop", 0, 5},
    UnicodeCase{"exact_case", {"ABC"}, u"abc", 0, -1}),
    [](const testing::TestParamInfo<UnicodeCase>& info) { return std::string(info.param.name); });

struct Anchor {
    int page;
    std::string name;
    // In 65536ths of the unit used for `top`, so 5 * 65536 is expected back as 5.
    int32_t v;
};

struct LabelCase {
    const char* name;
    std::vector<Anchor> anchors;
    std::string label;
    bool search_all;
    int page;    // -1: none
    int top;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class LabelMatch : public testing::TestWithParam<LabelCase> {};

// The page is set to -1 beforehand so that a search without a hit can be told from one on page 0.
// The matcher has to be started before the first anchor, and anchors are fed in list order, which
// matters where a later one could replace an earlier one.
TEST_P(LabelMatch, ChoosesTheAnchor)
{
    const LabelCase& c = GetParam();
    DVI_SearchRecord record;
    record.text = c.label;
    record.page = -1;
    LabelMatcher matcher;
    Start_Label_Matcher(&matcher, &record, c.search_all);
    for (const Anchor& anchor : c.anchors)
        DVI_Match_Label(&matcher, anchor.page, anchor.name, anchor.v);
    EXPECT_EQ(record.page, c.page);
    if (c.page >= 0) {
        EXPECT_EQ(record.top, c.top);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelMatch, testing::Values(
    LabelCase{"exact_without_case", {{0, "page.1", 0}, {1, "Section.2", 5 * 65536}}, "section.2", false, 1, 5},
    LabelCase{"nearest_line", {{0, "foo@line.100", 65536}, {0, "foo@line.130", 2 * 65536},
                               {1, "foo@line.118", 7 * 65536}, {2, "bar@line.120", 0}},
              "foo@line.120", false, 1, 7},
    LabelCase{"closest_prefix_when_searching_all", {{0, "page.1", 0}, {1, "section.1", 65536},
                                                    {2, "subsection.1.1", 0}},
              "sect", true, 1, 1},
    LabelCase{"no_prefix_match_without_search_all", {{0, "section.1", 0}}, "sect", false, -1, 0},
    LabelCase{"exact_beats_a_later_approximation", {{0, "sec", 0}, {1, "secx", 0}}, "sec", true, 0, 0}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The cut keeps "foo@line.", nine characters, as the text to compare and moves 120 into
// wanted_line. The search has to go on after a hit, since a later anchor may lie nearer to that
// line.
TEST(LabelMatch, LineSearchCutsThePatternAfterTheMark)
{
    DVI_SearchRecord record;
    record.text = "foo@line.120";
    LabelMatcher matcher;
    Start_Label_Matcher(&matcher, &record, false);
    EXPECT_EQ(record.length, 9);
    EXPECT_EQ(matcher.wanted_line, 120);
    EXPECT_TRUE(matcher.keep_searching);
}

struct SpecialCase {
    const char* name;
    std::string text;
    SourceSpecialKind kind;
    int line;
    int column;
    // Separate from `file` because a special can name an empty file, as ":0:3:" does, which
    // differs from not mentioning one.
    bool names_file;
    std::string file;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SourceSpecialParse : public testing::TestWithParam<SpecialCase> {};

TEST_P(SourceSpecialParse, ReadsEachForm)
{
    const SpecialCase& c = GetParam();
    SourceSpecial special = Parse_Source_Special(c.text);
    EXPECT_EQ(special.kind, c.kind);
    // For a None case the remaining expected values are mere fillers and are not compared.
    if (c.kind == SourceSpecialKind::None)
        return;
    EXPECT_EQ(special.line, c.line);
    EXPECT_EQ(special.column, c.column);
    EXPECT_EQ(special.names_file, c.names_file);
    EXPECT_EQ(special.file, c.file);
}

// Compact columns come back one higher than written, 3 as 4 and 0 as 1, while "om:col=7" stays 7.
// A line or column the special doesn't give is -1. A line number too long for the range is held at
// 999999999, and a form lacking its required number is None.
INSTANTIATE_TEST_SUITE_P(Cases, SourceSpecialParse, testing::Values(
    SpecialCase{"compact_full", ":3+2:17:chapter.tex", SourceSpecialKind::Compact, 17, 4, true, "chapter.tex"},
    SpecialCase{"compact_math_column_only", ";9", SourceSpecialKind::Compact, -1, 10, false, ""},
    SpecialCase{"compact_forgets_the_file", ":0:3:", SourceSpecialKind::Compact, 3, 1, true, ""},
    SpecialCase{"src_with_blank", "src:42 chapter.tex", SourceSpecialKind::Src, 42, -1, true, "chapter.tex"},
    SpecialCase{"src_without_blank", "src:42chapter.tex", SourceSpecialKind::Src, 42, -1, true, "chapter.tex"},
    SpecialCase{"om_lines", "om:lines=\"a.tex\",12;", SourceSpecialKind::OmLines, 12, -1, true, "a.tex"},
    SpecialCase{"om_column", "om:col=7", SourceSpecialKind::OmColumn, -1, 7, false, ""},
    SpecialCase{"huge_line_kept_in_range", "src:99999999999999 a.tex", SourceSpecialKind::Src, 999999999, -1, true, "a.tex"},
    SpecialCase{"src_without_line", "src:abc", SourceSpecialKind::None, 0, 0, false, ""},
    SpecialCase{"compact_without_column", ":", SourceSpecialKind::None, 0, 0, false, ""},
    SpecialCase{"other_special", "color push rgb 1 0 0", SourceSpecialKind::None, 0, 0, false, ""}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    std::string a, b;
    bool same;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class SourceFileNames : public testing::TestWithParam<FileCase> {};

// The third argument is the folder against which relative names are taken: "h.tex" equals
// "/doc/h.tex" but not "/other/h.tex".
TEST_P(SourceFileNames, CompareAsTheSameFile)
{
    const FileCase& c = GetParam();
    EXPECT_EQ(Same_Source_File(c.a, c.b, "/doc/"), c.same);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceFileNames, testing::Values(
    FileCase{"dot_slash", "h.tex", "./h.tex", true},
    FileCase{"backslashes", "sub\\a.tex", "sub/a.tex", true},
    FileCase{"relative_in_the_folder", "/doc/h.tex", "h.tex", true},
    FileCase{"other_folder", "/other/h.tex", "h.tex", false},
    FileCase{"case_counts", "H.tex", "h.tex", false}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
