// Broken DVI files, and files that change or vanish while the viewer holds
// them: every operation ends with a clear answer, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dvi/search/dvi_searches.h"
#include "apps/sevok/sevok_documents.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/tests/message_capture.h"
#include "dvi/tests/peer_support.h"

using namespace sevok;

namespace {

using Bytes = std::vector<unsigned char>;

// Every operation the viewer runs on a document; none may crash.
void run_every_operation(DVI_Document* document)
{
    // The length is set by hand beside the text: 6 for "sample".
    DVI_SearchRecord text;
    text.text = "sample";
    text.length = 6;
    DVI_Search_Pages(document, &text, nullptr);
    DVI_SearchRecord label;
    label.text = "page=0";
    DVI_Find_Target(document, &label, 1);
    Search_SrcInfo(document, "sample2e.tex", 10, 1);
    TargetSink previous = Collect_Target_Sink;
    // The sink is global: the collection runs here without one, and the previous sink is put back
    // for whoever uses it next.
    Collect_Target_Sink = nullptr;
    DVI_Collect_Targets(document);
    Collect_Target_Sink = previous;
    DVI_DrawTarget target;
    // Starts one before the first page and ends one past the last, so page numbers out of range
    // are drawn too: with 2 pages the loop passes -1, 0, 1 and 2.
    for (int page = -1; page <= document->page_count; ++page)
        Redraw_DVI_Page(document, page, 0, 0, 4000, 4000, &target);
}

// Typesets the sample once for a whole suite and keeps its bytes in good_. The tests write copies
// under their own names and damage those, so the sample stays as latex made it.
class DamagedDvi : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        ASSERT_TRUE(Typeset_Sample2e(folder_->path())) << "sample2e.tex typeset by latex";
        good_ = new Bytes(Read_Bytes(folder_->file("sample2e.dvi")));
        ASSERT_GT(good_->size(), 1000u);
    }
    static void TearDownTestSuite()
    {
        // The cached documents go before the folder that holds their files.
        DVI_Document_Cache_Clear();
        delete good_;
        delete folder_;
    }
    // The cache outlives a single test, so it is emptied to keep documents opened by an earlier
    // one out of the next.
    void SetUp() override { DVI_Document_Cache_Clear(); }

    static std::string file(const std::string& name) { return folder_->file(name); }
    // Gives -1 when the sample does not open, which the caller's check for a positive offset
    // catches.
    static int first_bop()
    {
        DVI_Document* document = sevok::Open_DVI_Document(file("sample2e.dvi"), nullptr);
        return document ? static_cast<int>(document->page_offsets[0]) : -1;
    }
    static TempFolder* folder_;
    static Bytes* good_;
};

TempFolder* DamagedDvi::folder_ = nullptr;
Bytes* DamagedDvi::good_ = nullptr;

struct Damage {
    const char* name;
    // Changes the good file's bytes; `bop` is the first page's offset.
    void (*apply)(Bytes* bytes, int bop);
    // Whether the file should still open: damage confined to a page's contents leaves that
    // possible, a missing or cut postamble does not.
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFiles : public DamagedDvi, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedFiles, GiveAClearAnswer)
{
    const Damage& damage = GetParam();
    int bop = first_bop();
    ASSERT_GT(bop, 0);
    Bytes bytes = *good_;
    damage.apply(&bytes, bop);
    std::string path = file(std::string(damage.name) + ".dvi");
    Write_Bytes(path, bytes);
    // Begins before the file is opened, because the expected error may come from the opening or,
    // for a file that opens, from the operations run on it.
    MessageCapture messages;
    DVI_Document* document = sevok::Open_DVI_Document(path, nullptr);
    EXPECT_EQ(document != nullptr, damage.opens);
    if (document)
        run_every_operation(document);
    EXPECT_TRUE(messages.contains("ERROR")) << "no error reported";
}

// Stops at the end of the bytes, so a count that reaches too far changes what is there and never
// grows the file.
void fill(Bytes* bytes, size_t from, size_t count, unsigned char value)
{
    for (size_t i = from; i < from + count && i < bytes->size(); ++i)
        (*bytes)[i] = value;
}

// A page starts with its opcode, ten 4-byte counts and a 4-byte back pointer: 1 + 40 + 4 = 45
// bytes. Damage at bop + 45 therefore leaves the page header whole and hits the first commands.
// Byte 247 is the preamble's opcode and 141 is push.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedFiles, testing::Values(
    Damage{"empty", [](Bytes* b, int) { b->clear(); }, false},
    Damage{"cut_in_half", [](Bytes* b, int) { b->resize(b->size() / 2); }, false},
    Damage{"cut_in_the_postamble", [](Bytes* b, int) { b->resize(b->size() - 20); }, false},
    Damage{"undefined_opcodes_in_a_page", [](Bytes* b, int bop) { fill(b, bop + 45, 300, 0xFF); }, true},
    Damage{"preamble_inside_a_page", [](Bytes* b, int bop) { fill(b, bop + 45, 300, 247); }, true},
    Damage{"pushes_without_end", [](Bytes* b, int bop) { fill(b, bop + 45, 300, 141); }, true},
    Damage{"long_special_past_the_end", [](Bytes* b, int bop) {
        // Opcode 242 is a special with a 4-byte length; four bytes of 0x7F claim 2139062143 bytes,
        // far more than the file has.
        fill(b, bop + 45, 1, 242);
        fill(b, bop + 46, 4, 0x7F);
    }, true},
    Damage{"undefined_font", [](Bytes* b, int bop) {
        fill(b, bop + 45, 1, 235);   // fnt1 200
        fill(b, bop + 46, 1, 200);
        fill(b, bop + 47, 40, 'a');
    }, true}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(DamagedDvi, AFileCutShortWhileOpenKeepsTheOldPagesUntilItIsWhole)
{
    std::string path = file("shrinking.dvi");
    Write_Bytes(path, *good_);
    DVI_Document* document = sevok::Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    const int pages = document->page_count;
    ASSERT_GT(pages, 0);
    const std::vector<int64_t> offsets = document->page_offsets;
    Bytes half(good_->begin(), good_->begin() + good_->size() / 2);
    Write_Bytes(path, half);
    {
        // Captures the messages of this one reload; the block ends it before the further
        // operations.
        MessageCapture messages;
        EXPECT_EQ(dvi_reload(document), 0);
        EXPECT_TRUE(messages.contains("WARNING: DVI file is not complete, the old pages stay: "));
    }
    EXPECT_EQ(document->page_count, pages);
    EXPECT_EQ(document->page_offsets, offsets);
    // The old offsets do not fit the half file: nothing walks it.
    DVI_SearchRecord record;
    record.text = "sample";
    record.length = 6;
    // 0 means not found, as opposed to the -1 a file that cannot be opened gives in the next test.
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 0);
    run_every_operation(document);
    EXPECT_EQ(document->page_count, pages);
    // A TeX run that completes the file brings the pages back.
    Write_Bytes(path, *good_);
    // The search gets the record by pointer, so a fresh one keeps anything left from the earlier
    // search out of this one.
    record = DVI_SearchRecord{};
    record.text = "sample";
    record.length = 6;
    // No reload is called here: the search itself has to notice that the file is whole again.
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), 1);
    EXPECT_EQ(document->page_count, pages);
}

// The document was opened while the file existed, so its page list is still in memory when the
// file is gone. The operations must report that through their results: -1 for the search and the
// collection, 0 or null for the lookups.
TEST_F(DamagedDvi, AVanishedFileIsReported)
{
    std::string path = file("vanishing.dvi");
    Write_Bytes(path, *good_);
    DVI_Document* document = sevok::Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    std::filesystem::remove(path);
    MessageCapture messages;
    EXPECT_EQ(dvi_reload(document), 0);
    DVI_SearchRecord record;
    record.text = "sample";
    record.length = 6;
    EXPECT_EQ(DVI_Search_Pages(document, &record, nullptr), -1);
    DVI_SearchRecord label;
    label.text = "page=0";
    EXPECT_EQ(DVI_Find_Target(document, &label, 0), 0);
    EXPECT_EQ(Search_SrcInfo(document, "sample2e.tex", 1, 1), nullptr);
    EXPECT_EQ(DVI_Collect_Targets(document), -1);
    DVI_DrawTarget target;
    Redraw_DVI_Page(document, 0, 0, 0, 4000, 4000, &target);
    EXPECT_TRUE(messages.contains("ERROR: Can't open DVI-file: "));
    // The document opened earlier under this path must not be handed out in place of the missing
    // file.
    EXPECT_EQ(sevok::Open_DVI_Document(path, nullptr), nullptr);
}

}  // namespace
