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

#include "apps/sevok/sevok_documents.h"
#include "dvi/search/dvi_searches.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/tests/message_capture.h"
#include "dvi/tests/peer_support.h"

using namespace sevok;

namespace {

// The loop writes only the pages before the last, and last_word fills the last one.
// page_document(3, "Omega") gives "page 1", "page 2" and "Omega"; with one page the loop adds
// nothing.
std::string page_document(int pages, const std::string& last_word)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 1; i < pages; ++i)
        text += "page " + std::to_string(i) + "\n\\newpage\n";
    return text + last_word + "\n\\end{document}\n";
}

struct DvitypePage {
    int count0 = 0;
    std::vector<uint32_t> codes;
};

struct DvitypeView {
    std::vector<DvitypePage> pages;
    std::set<std::string> fonts;
};

// Depends on the order of dvitype's listing: a "beginning of page" line opens a page, and the
// characters after it belong to that page until the next such line. Fonts go into a set, so one
// named in several definitions counts once.
DvitypeView dvitype_view(const std::string& dvi)
{
    DvitypeView view;
    ProgramRun run = Run_Program({"dvitype", dvi});
    static const std::regex bop(R"(beginning of page (-?\d+))");
    // dvitype joins small codes to the command, as in "setchar65", while the one-byte set1 and
    // put1 commands have the code after a blank, so two patterns are needed.
    static const std::regex setchar(R"(^\d+: setchar(\d+))");
    static const std::regex set1(R"(^\d+: (?:set|put)1 (\d+))");
    // The lazy match ends the name at "---" or " scaled": "Font 7: cmr10 scaled 1200---" gives
    // cmr10.
    static const std::regex font(R"(^Font \d+: (\S+?)(?:---| scaled))");
    std::smatch m;
    for (const std::string& line : Split_Lines(run.output)) {
        if (std::regex_search(line, m, bop)) {
            view.pages.push_back({std::stoi(m[1]), {}});
        } else if (!view.pages.empty()
                   && (std::regex_search(line, m, setchar) || std::regex_search(line, m, set1))) {
            // The check for an open page above keeps back() from being called on an empty vector.
            view.pages.back().codes.push_back(static_cast<uint32_t>(std::stoul(m[1])));
        } else if (std::regex_search(line, m, font)) {
            view.fonts.insert(m[1]);
        }
    }
    return view;
}

// Joins the runs the scan reports in page order, because dvitype lists characters one by one and
// the division into runs must not affect the comparison.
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

// Typesetting is slow, so the suite shares one folder of documents, while each test starts with an
// empty cache. Without that, a document left by an earlier test would not be reported as newly
// opened.
class SevokDocuments : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        ASSERT_TRUE(Typeset_Sample2e(folder_->path())) << "sample2e.tex typeset by latex";
        ASSERT_TRUE(Run_Latex(folder_->path(), "two", page_document(2, "two")));
    }
    static void TearDownTestSuite()
    {
        // Drops the cached documents while the folder they were read from still exists.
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
    // Fatal on a mismatch, since the loop below indexes both page lists with the same number.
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

// The second argument is the document current at the call. Opening a cached document while another
// is current gives state 2, and opening the current one again gives state 3; both return the same
// pointer as the first opening.
TEST_F(SevokDocuments, OpeningAgainActivatesOrKeepsTheCachedDocument)
{
    DVI_Document* sample = sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr);
    DVI_Document* two = sevok::Open_DVI_Document(file("two.dvi"), sample);
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(two, nullptr);
    MessageCapture messages;
    EXPECT_EQ(sevok::Open_DVI_Document(file("sample2e"), two), sample);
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
    // A real document under the long name, so the refusal cannot come from a missing or damaged
    // file.
    std::filesystem::copy_file(file("sample2e.dvi"), deep + "/" + name);
    // Makes the bare name resolve, so that the folder has to be put in front of it.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_EQ(sevok::Open_DVI_Document(name, nullptr), nullptr);
}

// The same document pointer is kept throughout and updated in place as the file grows from 1 to 3,
// 5 and 7 pages. An unchanged file makes dvi_reload return 0 with state 3, a rewritten one 1 with
// state 1.
TEST_F(SevokDocuments, AFileRewrittenByASecondRunIsRescanned)
{
    ASSERT_TRUE(Run_Latex(folder_->path(), "grow", page_document(1, "first")));
    DVI_Document* document = sevok::Open_DVI_Document(file("grow.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 1);
    {
        MessageCapture messages;
        EXPECT_EQ(dvi_reload(document), 0);
        EXPECT_EQ(document->state, 3);
        EXPECT_TRUE(messages.contains("INFO: Already opened document: "));
    }
    ASSERT_TRUE(Run_Latex(folder_->path(), "grow", page_document(3, "Omega")));
    MessageCapture messages;
    EXPECT_EQ(dvi_reload(document), 1);
    EXPECT_EQ(document->state, 1);
    EXPECT_TRUE(messages.contains("INFO: Rescan Cached document: "));
    EXPECT_EQ(document->page_count, 3);
    // Pages count from 0, so index 2 is the third page, the one holding "Omega".
    EXPECT_EQ(scanned_codes(document, 2), dvitype_view(file("grow.dvi")).pages[2].codes);

    // Drawing a page and searching pick up a rewrite by themselves too.
    ASSERT_TRUE(Run_Latex(folder_->path(), "grow", page_document(5, "Sigma")));
    int runs = 0;
    DVI_DrawTarget counting;
    // The callback captures nothing, so the counter reaches it through the context pointer.
    counting.context = &runs;
    counting.text_run = [](void* context, const DVI_TextRun&) { ++*static_cast<int*>(context); };
    // Page 4 exists only in the new five-page file; the version scanned before ended at page 2.
    EXPECT_EQ(Redraw_DVI_Page(document, 4, 0, 0, 4000, 4000, &counting), 1);
    EXPECT_EQ(document->page_count, 5);
    EXPECT_GT(runs, 0);

    ASSERT_TRUE(Run_Latex(folder_->path(), "grow", page_document(7, "Sigma")));
    DVI_SearchRecord record;
    record.text = "sigma";
    record.length = 5;
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    // The word was on page 4 of the previous version, so 6 shows that the search read the new
    // file. The lower-case text also matches "Sigma".
    EXPECT_EQ(record.page, 6);
    EXPECT_EQ(document->page_count, 7);
}

}  // namespace
