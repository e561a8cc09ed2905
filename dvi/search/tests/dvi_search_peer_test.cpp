// The searches over DVI documents that latex makes in the test: read from
// disk, and handed out page by page as the engine's document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/search/dvi_searches.h"
#include "dvi/tests/engine_standin.h"
#include "dvi/tests/message_capture.h"
#include "dvi/tests/peer_support.h"

namespace {

// Two pages with hypertext anchors (hyperref's hypertex driver) and
// source specials (latex -src-specials).
const char* const kLinkedSource = R"(\documentclass{article}
\usepackage[hypertex]{hyperref}
\begin{document}
\section{Intro}\label{sec:intro}
Some text.
\hypertarget{foo@line.100}{A}\hypertarget{foo@line.130}{B}
\newpage
\section{Second}
Xq here \hypertarget{foo@line.118}{C}
\end{document}
)";

// Words that a narrow column breaks with a hyphen, after "aaab".
const char* const kNarrowSource = R"(\documentclass{article}
\pagestyle{empty}
\begin{document}
\hsize=1in \parindent=0pt
aaab Some characteristically international ambassadors.
\end{document}
)";

// The second page's \count0 is 0.
const char* const kFolioSource = R"(\documentclass{article}
\begin{document}
one
\newpage
\setcounter{page}{0}
zero
\newpage
two
\end{document}
)";

// A word on the first page, twice on the second, none on the third.
const char* const kSearchSource = R"(\documentclass{article}
\pagestyle{empty}
\begin{document}
alpha Zeta
\newpage
Zeta beta zeta
\newpage
gamma
\end{document}
)";

class DviSearch : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        ASSERT_TRUE(Typeset_Sample2e(folder_->path())) << "sample2e.tex typeset by latex";
        ASSERT_TRUE(Run_Latex(folder_->path(), "linked", kLinkedSource, {"-src-specials"}));
        ASSERT_TRUE(Run_Latex(folder_->path(), "search", kSearchSource));
        ASSERT_TRUE(Run_Latex(folder_->path(), "narrow", kNarrowSource));
        ASSERT_TRUE(Run_Latex(folder_->path(), "folio", kFolioSource));
    }
    static void TearDownTestSuite()
    {
        DVI_Document_Cache_Clear();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { DVI_Document_Cache_Clear(); }

    static std::string file(const std::string& name) { return folder_->file(name); }
    static TempFolder* folder_;
};

TempFolder* DviSearch::folder_ = nullptr;

DVI_SearchRecord text_record(const std::string& text)
{
    DVI_SearchRecord record;
    record.text = text;
    record.length = static_cast<int>(text.size());
    return record;
}

DVI_SearchRecord unicode_record(const std::u16string& text)
{
    DVI_SearchRecord record;
    record.unicode_text = text;
    record.length = static_cast<int>(text.size());
    return record;
}

// The OT1 encoding of cmr10 as far as the tests need it: ASCII, and the
// fi ligature at code 12.
CodeMap ot1_map()
{
    CodeMap map;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint16_t>(i);
    map[12] = 0xFB01;
    return map;
}

std::vector<uint32_t> page_codes(DVI_Document* document, int page)
{
    std::vector<uint32_t> codes;
    DVI_ScanHooks hooks;
    hooks.on_chars = [&](const uint32_t* run, int count, int32_t, int) {
        codes.insert(codes.end(), run, run + count);
    };
    DVI_Scan_Page(document, page, DVI_SCAN_TEXT, hooks);
    return codes;
}

// A DVI file's pages handed out the way the engine hands out its typeset
// pages: one page at start, one more each time the search asks.
// An endless engine hands out the file's last page again and again, as a
// document that makes pages in a loop would.
struct GrowingEngine {
    EngineStandIn engine;
    const DVI_Document* file = nullptr;
    bool endless = false;
    int asked = 0;
    static GrowingEngine* current;

    explicit GrowingEngine(const DVI_Document* from, const std::string& path) : file(from)
    {
        current = this;
        auto bytes = Read_Bytes(path);
        engine.bytes.assign(bytes.begin(), bytes.begin() + from->page_offsets.back());
        for (const DVI_FontDef& def : from->font_defs)
            engine.add_font(def.number, def.name, def.checksum, def.scale, def.design_size);
        typeset(1);
    }
    void typeset(int pages)
    {
        engine.offsets.clear();
        engine.count0.clear();
        for (int page = 0; page < pages; ++page) {
            const int from = std::min(page, file->page_count - 1);
            engine.offsets.push_back(static_cast<int32_t>(file->page_offsets[from]));
            engine.count0.push_back(file->page_count0[from]);
        }
        engine.publish(file->num, file->den, file->mag);
        engine.buffer.more_pages = endless || pages < file->page_count ? 1 : 0;
        engine.link.continue_to = continue_to;
    }
    // What the engine link does: typeset on, then copy the page tables.
    static void continue_to(DVI_Document* document, int page)
    {
        ++current->asked;
        current->typeset(current->endless ? page + 1 : std::min(page + 1, current->file->page_count));
        const int pages = current->engine.buffer.page_count;
        document->page_count = pages;
        document->page_offsets.assign(current->engine.offsets.begin(), current->engine.offsets.end());
        document->page_offsets.push_back(current->engine.buffer.total_bytes);
        document->page_count0.assign(current->engine.count0.begin(), current->engine.count0.end());
        document->color_stacks.resize(pages);
        document->backgrounds.resize(pages);
    }
};

GrowingEngine* GrowingEngine::current = nullptr;

TEST_F(DviSearch, TextSearchGoesOnAfterEachHitAndWraps)
{
    DVI_Document* document = Open_DVI_Document(file("search.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 3);
    DVI_SearchRecord record = text_record("zeta");
    std::vector<std::pair<int, int>> hits;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(DVI_Search_Pages(document, &record, nullptr), 1) << "search " << i;
        hits.emplace_back(record.page, record.end);
        EXPECT_EQ(Last_Search.page, record.page);
    }
    EXPECT_EQ(hits[0].first, 0);
    EXPECT_EQ(hits[1].first, 1);
    EXPECT_EQ(hits[2].first, 1);
    EXPECT_GT(hits[2].second, hits[1].second);
    EXPECT_EQ(hits[3], hits[0]);

    // The only match is found again from itself, round the document.
    record = text_record("alpha");
    ASSERT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    const std::pair<int, int> first(record.page, record.end);
    ASSERT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    EXPECT_EQ(std::make_pair(record.page, record.end), first);

    record = text_record("delta");
    Last_Search = DVI_SearchRecord{};
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 0);
    EXPECT_EQ(Last_Search.end, -1) << "a failed search is no last result";
}

// Backwards each search finds the match before the one found last,
// going round from the first page to the last; a record's start is the
// limit a match must start before.
TEST_F(DviSearch, TextSearchBackFindsTheMatchBeforeAndWraps)
{
    DVI_Document* document = Open_DVI_Document(file("search.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 3);
    // "Zeta beta zeta": the page's first match starts at 0, the second at 8
    // (the blanks are glue, no characters).
    DVI_SearchRecord record = text_record("zeta");
    record.page = 2;
    record.start = 0;
    std::vector<std::pair<int, int>> hits;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(DVI_Search_Pages_Back(document, &record, nullptr), 1) << "search " << i;
        hits.emplace_back(record.page, record.start);
        EXPECT_EQ(Last_Search.page, record.page);
        EXPECT_EQ(record.end - record.start, 4);
    }
    const std::vector<std::pair<int, int>> expected = {{1, 8}, {1, 0}, {0, 5}, {1, 8}};
    EXPECT_EQ(hits, expected);

    // The only match is found again from itself, round the document.
    record = text_record("alpha");
    record.page = 0;
    record.start = 0;
    ASSERT_EQ(DVI_Search_Pages_Back(document, &record, nullptr), 1);
    EXPECT_EQ(std::make_pair(record.page, record.start), std::make_pair(0, 0));
    ASSERT_EQ(DVI_Search_Pages_Back(document, &record, nullptr), 1);
    EXPECT_EQ(std::make_pair(record.page, record.start), std::make_pair(0, 0));

    record = text_record("delta");
    record.page = 1;
    EXPECT_EQ(DVI_Search_Pages_Back(document, &record, nullptr), 0);
}

TEST_F(DviSearch, UnicodeSearchSeesTheFiLigature)
{
    DVI_Document* document = Open_DVI_Document(file("sample2e.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    const CodeMap map = ot1_map();
    DVI_SearchRecord record = unicode_record(u"file");
    EXPECT_EQ(DVI_Search_Pages(document, &record, &map), 1);
    EXPECT_EQ(record.page, 0);

    DVI_SearchRecord bytes = text_record("file");
    EXPECT_EQ(DVI_Search_Pages(document, &bytes, nullptr), 0);
}

TEST_F(DviSearch, WordsBrokenAtAHyphenAreFoundWhole)
{
    DVI_Document* document = Open_DVI_Document(file("narrow.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    std::vector<uint32_t> codes = page_codes(document, 0);
    ASSERT_EQ(std::count(codes.begin(), codes.end(), uint32_t('-')), 3)
        << "the column no longer breaks the words";
    const CodeMap map = ot1_map();
    for (const char* word : {"characteristically", "international", "AMBASSADORS"}) {
        DVI_SearchRecord bytes = text_record(word);
        EXPECT_EQ(DVI_Search_Pages(document, &bytes, nullptr), 1) << word;
        std::string lower = word;
        if (lower == "AMBASSADORS")
            continue;   // the Unicode matcher does not fold case
        DVI_SearchRecord unicode = unicode_record(std::u16string(lower.begin(), lower.end()));
        EXPECT_EQ(DVI_Search_Pages(document, &unicode, &map), 1) << word;
    }
}

TEST_F(DviSearch, OnlyTheUnicodeMatcherBacktracks)
{
    DVI_Document* document = Open_DVI_Document(file("narrow.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    DVI_SearchRecord bytes = text_record("aab");
    EXPECT_EQ(DVI_Search_Pages(document, &bytes, nullptr), 0);
    const CodeMap map = ot1_map();
    DVI_SearchRecord unicode = unicode_record(u"aab");
    ASSERT_EQ(DVI_Search_Pages(document, &unicode, &map), 1);
    EXPECT_EQ(unicode.start, 1);
    EXPECT_EQ(unicode.end, 4);
}

TEST_F(DviSearch, TheEngineTypesetsOnWhileTheSearchNeedsPages)
{
    DVI_Document* file_document = Open_DVI_Document(file("search.dvi"), nullptr);
    ASSERT_NE(file_document, nullptr);
    GrowingEngine growing(file_document, file("search.dvi"));
    DVI_Document* document = Open_DVI_Document("*search", nullptr, &growing.engine.link);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 1);
    DVI_SearchRecord record = text_record("gamma");
    ASSERT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    EXPECT_EQ(record.page, 2);
    EXPECT_EQ(document->page_count, 3);
    EXPECT_EQ(growing.asked, 2);

    // With every page typeset, a search wraps without asking again.
    record = text_record("alpha");
    record.page = 1;
    ASSERT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    EXPECT_EQ(record.page, 0);
    EXPECT_EQ(growing.asked, 2);
}

TEST_F(DviSearch, TheEngineTypesetsOnWhileTheLabelIsNotFound)
{
    DVI_Document* file_document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(file_document, nullptr);
    GrowingEngine growing(file_document, file("linked.dvi"));
    DVI_Document* document = Open_DVI_Document("*linked", nullptr, &growing.engine.link);
    ASSERT_NE(document, nullptr);
    DVI_SearchRecord record;
    record.text = "section.2";
    ASSERT_EQ(DVI_Find_Target(document, &record, 0), 1);
    EXPECT_EQ(record.page, 1);
    EXPECT_EQ(growing.asked, 1);
}

struct TargetCase {
    const char* name;
    const char* document;
    const char* text;
    int search_all;
    int result;
    int page;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class DviTargets : public DviSearch, public testing::WithParamInterface<TargetCase> {};

TEST_P(DviTargets, FindsLabelsAndPages)
{
    const TargetCase& c = GetParam();
    DVI_Document* document = Open_DVI_Document(file(c.document), nullptr);
    ASSERT_NE(document, nullptr);
    DVI_SearchRecord record;
    record.text = c.text;
    EXPECT_EQ(DVI_Find_Target(document, &record, c.search_all), c.result);
    if (c.result == 1) {
        EXPECT_EQ(record.page, c.page);
        EXPECT_EQ(Last_Target.page, c.page);
        EXPECT_EQ(Last_Target_Text, c.text);
    }
}

// linked.dvi has two pages numbered 1 and 2; folio.dvi three, numbered 1,
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, DviTargets, testing::Values(
    TargetCase{"hypertex_anchor", "linked.dvi", "section.1", 0, 1, 0},
    TargetCase{"anchor_on_the_second_page", "linked.dvi", "section.2", 0, 1, 1},
    TargetCase{"anchor_in_other_case", "linked.dvi", "SECTION.1", 0, 1, 0},
    TargetCase{"nearest_line", "linked.dvi", "foo@line.120", 0, 1, 1},
    TargetCase{"nearest_line_first_page", "linked.dvi", "foo@line.104", 0, 1, 0},
    TargetCase{"closest_name", "linked.dvi", "section.x", 1, 1, 0},
    TargetCase{"absolute_page", "linked.dvi", "page=1", 0, 1, 1},
    TargetCase{"absolute_page_out_of_range", "linked.dvi", "page=9", 0, 0, -1},
    TargetCase{"logical_page", "linked.dvi", "folio2", 0, 1, 1},
    TargetCase{"logical_page_absent", "linked.dvi", "folio7", 0, 0, -1},
    TargetCase{"short_text", "linked.dvi", "abc", 0, 0, -1},
    TargetCase{"absolute_page_3", "folio.dvi", "page=2", 0, 1, 2},
    TargetCase{"letters_read_as_page_0", "folio.dvi", "page.ab", 0, 1, 1}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(DviSearch, CollectsEveryAnchorWithItsPage)
{
    static std::map<std::string, std::pair<int, float>> collected;
    collected.clear();
    TargetSink previous = Collect_Target_Sink;
    Collect_Target_Sink = [](const char* name, int page, float y) { collected[name] = {page, y}; };
    DVI_Document* document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(DVI_Collect_Targets(document), 1);
    Collect_Target_Sink = previous;
    std::map<std::string, int> pages;
    for (const auto& [name, place] : collected) {
        pages[name] = place.first;
        // On an A4 or letter page, below the top.
        EXPECT_GT(place.second, 0.0f) << name;
        EXPECT_LT(place.second, 11700.0f) << name;
    }
    std::map<std::string, int> expected = {
        {"page.1", 0}, {"Doc-Start", 0}, {"section.1", 0}, {"foo@line.100", 0},
        {"foo@line.130", 0}, {"page.2", 1}, {"section.2", 1}, {"foo@line.118", 1}};
    EXPECT_EQ(pages, expected);
    EXPECT_LT(collected["section.2"].second, collected["foo@line.118"].second);
    EXPECT_EQ(DVI_Collect_Targets(nullptr), 0);
}

TEST_F(DviSearch, SourcePositionsFromSourceSpecials)
{
    DVI_Document* document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    const SourceSearchResult* exact = Search_SrcInfo(document, "linked.tex", 9, 0);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->page, 1);
    EXPECT_EQ(exact->before, 0);

    const SourceSearchResult* between = Search_SrcInfo(document, "./linked.tex", 7, 0);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->page, 0);
    EXPECT_EQ(between->before, -2 * 65536);
    EXPECT_EQ(between->after, 2 * 65536);
    EXPECT_EQ(between->specials, 2);

    const SourceSearchResult* other = Search_SrcInfo(document, "other.tex", 5, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->page, -1);

    DVI_Document* plain = Open_DVI_Document(file("sample2e.dvi"), nullptr);
    const SourceSearchResult* none = Search_SrcInfo(plain, "sample2e.tex", 5, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->page, -2);
    EXPECT_EQ(Search_SrcInfo(nullptr, "x.tex", 1, 1), nullptr);
}

// Lines of two files, the second read in the middle of the first: each
// place is found in its own file, whichever file the specials around it
// name.
TEST_F(DviSearch, PlacesInAFileReadInTheMiddleOfAnotherAreFoundInTheirOwnFile)
{
    Write_Text(file("part.tex"), "Part one.\n\nPart two.\n");
    ASSERT_TRUE(Run_Latex(folder_->path(), "whole",
                          "\\documentclass{article}\n\\begin{document}\nMain one.\n\n\\input{part}\n\nMain two.\n"
                          "\\end{document}\n",
                          {"-src-specials"}));
    DVI_Document* document = Open_DVI_Document(file("whole.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    struct Place {
        const char* file;
        int line;
    };
    for (const Place place : {Place{"whole.tex", 3}, Place{"part.tex", 1}, Place{"part.tex", 3}, Place{"whole.tex", 7}}) {
        const SourceSearchResult* found = Search_SrcInfo(document, place.file, place.line, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->page, 0) << place.file << ":" << place.line;
        EXPECT_EQ(found->before, 0) << place.file << ":" << place.line;
    }
    const SourceSearchResult* after_part = Search_SrcInfo(document, "part.tex", 5, 0);
    ASSERT_NE(after_part, nullptr);
    EXPECT_EQ(after_part->before, -2 * 65536) << "the last line of part.tex, not whole.tex's line 7";
}

// The engine typesets on while the source place lies past the pages
// typeset so far, and only then.
struct EngineSourceCase {
    const char* name;
    int line;
    int page;       // where the search puts the place
    int asked;      // times the engine was asked for a page
    int32_t before; // the best difference at or before the place
};

void PrintTo(const EngineSourceCase& c, std::ostream* os) { *os << c.name; }

class EngineSourceSearch : public DviSearch, public testing::WithParamInterface<EngineSourceCase> {};

TEST_P(EngineSourceSearch, TypesetsOnWhileThePlaceLiesAhead)
{
    const EngineSourceCase& c = GetParam();
    DVI_Document* file_document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(file_document, nullptr);
    ASSERT_EQ(file_document->page_count, 2);
    GrowingEngine growing(file_document, file("linked.dvi"));
    DVI_Document* document = Open_DVI_Document("*linked", nullptr, &growing.engine.link);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 1);
    const SourceSearchResult* found = Search_SrcInfo(document, "linked.tex", c.line, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->page, c.page);
    EXPECT_EQ(growing.asked, c.asked);
    EXPECT_EQ(found->before, c.before);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineSourceSearch, testing::Values(
    // Line 5 (first page) is met exactly: no page more.
    EngineSourceCase{"OnTheFirstPage", 5, 0, 0, 0},
    // Line 7 lies between the first page's last special (line 5) and the
    // next one: the next page is typeset to find what comes after it.
    EngineSourceCase{"BetweenThePages", 7, 0, 1, -2 * 65536},
    // Line 9 is on the second page.
    EngineSourceCase{"OnTheNextPage", 9, 1, 1, 0},
    // Past the document's end: typeset to the end, the last special wins.
    EngineSourceCase{"PastTheEnd", 50, 1, 1, -41 * 65536}),
    [](const testing::TestParamInfo<EngineSourceCase>& info) { return std::string(info.param.name); });

// Past the last special of the document's last page, as the engine's
// latest pass to the end left it: that page is taken without the engine
// (which would finish the document to tell), once until the engine has
// reached the end again. Requests for pages stop at that page.
TEST_F(DviSearch, APlacePastTheLastPageAtTheEndIsTakenThereOnce)
{
    DVI_Document* file_document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(file_document, nullptr);
    GrowingEngine growing(file_document, file("linked.dvi"));
    growing.endless = true;  // more pages may always come
    growing.typeset(1);
    DVI_Document* document = Open_DVI_Document("*linked", nullptr, &growing.engine.link);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 1);
    document->page_count_at_end = 2;

    const SourceSearchResult* found =
        Search_SrcInfo(document, "linked.tex", 50, 0, SearchPastTheEnd::TakeTheLastPage);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->unconfirmed);
    EXPECT_EQ(found->page, 1);
    EXPECT_EQ(growing.asked, 1) << "one page asked for, up to the last one";
    EXPECT_EQ(document->page_count, 2);

    found = Search_SrcInfo(document, "linked.tex", 50, 0, SearchPastTheEnd::TakeTheLastPage);
    EXPECT_FALSE(found->unconfirmed) << "taken twice before the engine reached the end";
    EXPECT_GT(growing.asked, 1);

    // The end reached again: the last page is taken again.
    growing.endless = false;
    growing.typeset(2);
    DVI_Take_Engine_Pages(document, &growing.engine.buffer);
    ASSERT_EQ(document->page_count, 2);
    growing.engine.buffer.more_pages = 1;
    found = Search_SrcInfo(document, "linked.tex", 50, 0, SearchPastTheEnd::TakeTheLastPage);
    EXPECT_TRUE(found->unconfirmed);
    EXPECT_EQ(found->page, 1);
}

TEST_F(DviSearch, AnEngineThatMakesPagesWithoutEndStopsTheSourceSearch)
{
    DVI_Document* file_document = Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(file_document, nullptr);
    GrowingEngine growing(file_document, file("linked.dvi"));
    growing.endless = true;
    growing.typeset(1);
    DVI_Document* document = Open_DVI_Document("*linked", nullptr, &growing.engine.link);
    ASSERT_NE(document, nullptr);
    MessageCapture messages;
    const SourceSearchResult* found = Search_SrcInfo(document, "linked.tex", 500, 0);
    ASSERT_NE(found, nullptr);
    // The pages are asked for more and more at once: 1, 2, 4 ... 64.
    EXPECT_LT(growing.asked, 30);
    EXPECT_EQ(document->page_count, 1001);
    EXPECT_EQ(found->page, 1) << "the first page with the best special before the place";
    EXPECT_TRUE(messages.contains("WARNING: Search_SrcInfo - no more pages typeset for one search: 1000"));
}

}  // namespace
