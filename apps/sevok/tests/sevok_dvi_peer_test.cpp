// DVI documents made by latex in the test, read from disk the way the
// viewer reads them, with dvitype as the oracle of what the files hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/sevok/dvi_searches.h"
#include "apps/sevok/sevok_documents.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/tests/message_capture.h"
#include "dvi/tests/peer_support.h"

using namespace sevok;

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

std::string page_document(int pages, const std::string& last_word)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 1; i < pages; ++i)
        text += "page " + std::to_string(i) + "\n\\newpage\n";
    return text + last_word + "\n\\end{document}\n";
}

bool run_latex(const std::string& folder, const std::string& job, const std::string& source,
               bool source_specials = false)
{
    Write_Text(folder + "/" + job + ".tex", source);
    std::vector<std::string> argv = {"latex", "-interaction=nonstopmode"};
    if (source_specials)
        argv.push_back("-src-specials");
    argv.push_back(job + ".tex");
    return Run_Program(argv, folder).exit_code == 0;
}

struct DvitypePage {
    int count0 = 0;
    std::vector<uint32_t> codes;
};

struct DvitypeView {
    std::vector<DvitypePage> pages;
    std::set<std::string> fonts;
};

DvitypeView dvitype_view(const std::string& dvi)
{
    DvitypeView view;
    ProgramRun run = Run_Program({"dvitype", dvi});
    static const std::regex bop(R"(beginning of page (-?\d+))");
    static const std::regex setchar(R"(^\d+: setchar(\d+))");
    static const std::regex set1(R"(^\d+: (?:set|put)1 (\d+))");
    static const std::regex font(R"(^Font \d+: (\S+?)(?:---| scaled))");
    std::smatch m;
    for (const std::string& line : Split_Lines(run.output)) {
        if (std::regex_search(line, m, bop)) {
            view.pages.push_back({std::stoi(m[1]), {}});
        } else if (!view.pages.empty()
                   && (std::regex_search(line, m, setchar) || std::regex_search(line, m, set1))) {
            view.pages.back().codes.push_back(static_cast<uint32_t>(std::stoul(m[1])));
        } else if (std::regex_search(line, m, font)) {
            view.fonts.insert(m[1]);
        }
    }
    return view;
}

std::vector<uint32_t> scanned_codes(DVI_Document* document, int page)
{
    std::vector<uint32_t> codes;
    DVI_ScanHooks hooks;
    hooks.on_chars = [&](const uint32_t* run, int count, int32_t, int) {
        codes.insert(codes.end(), run, run + count);
    };
    DVI_Scan_Page(document, page, DVI_SCAN_TEXT, hooks);
    return codes;
}

class SevokDocuments : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        std::string sample = Kpsewhich("sample2e.tex");
        ASSERT_FALSE(sample.empty());
        std::filesystem::copy_file(sample, folder_->file("sample2e.tex"));
        ASSERT_EQ(Run_Program({"latex", "-interaction=nonstopmode", "sample2e.tex"}, folder_->path()).exit_code, 0);
        ASSERT_TRUE(run_latex(folder_->path(), "linked", kLinkedSource, true));
        ASSERT_TRUE(run_latex(folder_->path(), "search", kSearchSource));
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

TempFolder* SevokDocuments::folder_ = nullptr;

TEST_F(SevokDocuments, PagesFontsAndCharactersMatchDvitype)
{
    DvitypeView expected = dvitype_view(file("sample2e.dvi"));
    ASSERT_FALSE(expected.pages.empty());
    // The name without its extension finds the .dvi file.
    DVI_Document* document = sevok::Open_DVI_Document(file("sample2e"), nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->path, file("sample2e.dvi"));
    EXPECT_EQ(document->state, 0);
    ASSERT_EQ(document->page_count, static_cast<int>(expected.pages.size()));
    std::set<std::string> fonts;
    for (const DVI_FontDef& def : document->font_defs)
        fonts.insert(def.name);
    EXPECT_EQ(fonts, expected.fonts);
    for (int page = 0; page < document->page_count; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(document->page_count0[page], expected.pages[page].count0);
        EXPECT_EQ(scanned_codes(document, page), expected.pages[page].codes);
    }
}

TEST_F(SevokDocuments, OpeningAgainActivatesOrKeepsTheCachedDocument)
{
    DVI_Document* sample = sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr);
    DVI_Document* linked = sevok::Open_DVI_Document(file("linked.dvi"), sample);
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(linked, nullptr);
    MessageCapture messages;
    EXPECT_EQ(sevok::Open_DVI_Document(file("sample2e"), linked), sample);
    EXPECT_EQ(sample->state, 2);
    EXPECT_TRUE(messages.contains("Activate Cached document: "));
    EXPECT_EQ(sevok::Open_DVI_Document(file("sample2e.dvi"), sample), sample);
    EXPECT_EQ(sample->state, 3);
    EXPECT_TRUE(messages.contains("Already opened document: "));
}

TEST_F(SevokDocuments, EngineAndOverlongPathsOpenNothing)
{
    EXPECT_EQ(sevok::Open_DVI_Document("*" + file("sample2e.dvi"), nullptr), nullptr);
    EXPECT_EQ(sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr, 1), nullptr);
    EXPECT_EQ(sevok::Open_DVI_Document(file(std::string(300, 'x')), nullptr), nullptr);
    // A name that fits alone but not with its folder in front.
    std::string deep = file(std::string(60, 'd'));
    std::filesystem::create_directory(deep);
    std::string name = std::string(200, 'n') + ".dvi";
    std::filesystem::copy_file(file("sample2e.dvi"), deep + "/" + name);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_EQ(sevok::Open_DVI_Document(name, nullptr), nullptr);
}

TEST_F(SevokDocuments, AFileRewrittenByASecondRunIsRescanned)
{
    ASSERT_TRUE(run_latex(folder_->path(), "grow", page_document(1, "first")));
    DVI_Document* document = sevok::Open_DVI_Document(file("grow.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 1);
    {
        MessageCapture messages;
        EXPECT_EQ(dvi_reload(document), 0);
        EXPECT_EQ(document->state, 3);
        EXPECT_TRUE(messages.contains("INFO: Already opened document: "));
    }
    ASSERT_TRUE(run_latex(folder_->path(), "grow", page_document(3, "Omega")));
    MessageCapture messages;
    EXPECT_EQ(dvi_reload(document), 1);
    EXPECT_EQ(document->state, 1);
    EXPECT_TRUE(messages.contains("INFO: Rescan Cached document: "));
    EXPECT_EQ(document->page_count, 3);
    EXPECT_EQ(scanned_codes(document, 2), dvitype_view(file("grow.dvi")).pages[2].codes);

    // Drawing a page and searching pick up a rewrite by themselves too.
    ASSERT_TRUE(run_latex(folder_->path(), "grow", page_document(5, "Sigma")));
    int runs = 0;
    DVI_DrawTarget counting;
    counting.context = &runs;
    counting.text_run = [](void* context, const DVI_TextRun&) { ++*static_cast<int*>(context); };
    EXPECT_EQ(Redraw_DVI_Page(document, 4, 0, 0, 4000, 4000, &counting), 1);
    EXPECT_EQ(document->page_count, 5);
    EXPECT_GT(runs, 0);

    ASSERT_TRUE(run_latex(folder_->path(), "grow", page_document(7, "Sigma")));
    DVI_SearchRecord record;
    record.text = "sigma";
    record.length = 5;
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    EXPECT_EQ(record.page, 6);
    EXPECT_EQ(document->page_count, 7);
}

TEST_F(SevokDocuments, TextSearchGoesOnAfterEachHitAndWraps)
{
    DVI_Document* document = sevok::Open_DVI_Document(file("search.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 3);
    DVI_SearchRecord record;
    record.text = "zeta";
    record.length = 4;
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

    record = DVI_SearchRecord{};
    record.text = "delta";
    record.length = 5;
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 0);
}

TEST_F(SevokDocuments, UnicodeSearchSeesTheFiLigature)
{
    DVI_Document* document = sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    // The OT1 encoding of cmr10 keeps the fi ligature at code 12.
    CodeMap map;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint16_t>(i);
    map[12] = 0xFB01;
    DVI_SearchRecord record;
    record.unicode_text = u"file";
    record.length = static_cast<int>(record.unicode_text.size());
    EXPECT_EQ(DVI_Search_Pages(document, &record, &map), 1);
    EXPECT_EQ(record.page, 0);

    DVI_SearchRecord bytes;
    bytes.text = "file";
    bytes.length = static_cast<int>(bytes.text.size());
    EXPECT_EQ(DVI_Search_Pages(document, &bytes, nullptr), 0);
}

struct TargetCase {
    const char* name;
    const char* text;
    int search_all;
    int result;
    int page;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class SevokTargets : public SevokDocuments, public testing::WithParamInterface<TargetCase> {};

TEST_P(SevokTargets, FindsLabelsAndPages)
{
    const TargetCase& c = GetParam();
    DVI_Document* document = sevok::Open_DVI_Document(file("linked.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 2);
    DVI_SearchRecord record;
    record.text = c.text;
    EXPECT_EQ(DVI_Find_Target(document, &record, c.search_all), c.result);
    if (c.result == 1) {
        EXPECT_EQ(record.page, c.page);
        EXPECT_EQ(Last_Target.page, c.page);
        EXPECT_EQ(Last_Target_Text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SevokTargets, testing::Values(
    TargetCase{"anchor", "section.2", 0, 1, 1},
    TargetCase{"anchor_in_other_case", "SECTION.1", 0, 1, 0},
    TargetCase{"nearest_line", "foo@line.120", 0, 1, 1},
    TargetCase{"nearest_line_first_page", "foo@line.104", 0, 1, 0},
    TargetCase{"closest_name", "section.x", 1, 1, 0},
    TargetCase{"absolute_page", "page=1", 0, 1, 1},
    TargetCase{"absolute_page_out_of_range", "page=9", 0, 0, -1},
    TargetCase{"logical_page", "folio2", 0, 1, 1},
    TargetCase{"logical_page_absent", "folio7", 0, 0, -1},
    TargetCase{"short_text", "abc", 0, 0, -1}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(SevokDocuments, CollectsEveryAnchorWithItsPage)
{
    static std::map<std::string, std::pair<int, float>> collected;
    collected.clear();
    TargetSink previous = Collect_Target_Sink;
    Collect_Target_Sink = [](const char* name, int page, float y) { collected[name] = {page, y}; };
    DVI_Document* document = sevok::Open_DVI_Document(file("linked.dvi"), nullptr);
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

TEST_F(SevokDocuments, SourcePositionsFromSourceSpecials)
{
    DVI_Document* document = sevok::Open_DVI_Document(file("linked.dvi"), nullptr);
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

    DVI_Document* plain = sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr);
    const SourceSearchResult* none = Search_SrcInfo(plain, "sample2e.tex", 5, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->page, -2);
    EXPECT_EQ(Search_SrcInfo(nullptr, "x.tex", 1, 1), nullptr);
}

}  // namespace
