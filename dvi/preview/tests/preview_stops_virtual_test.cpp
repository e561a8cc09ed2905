// Stop points between words on a page of TeX Live's sample2e.tex, typeset
// by latex with TeX's line specials: where the source has more between
// two words than one blank (two blanks, a line end before an indented
// line), a stop point stands between them; where it has just one, none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/preview/preview_stops_virtual.h"
#include "dvi/tests/peer_support.h"
#include "dvi/tests/recording_target.h"

namespace {

// The sample's lines 33 and 34:
//   "The ends  of words and sentences are marked"
//   "  by   spaces. It  doesn't matter how many"
struct BetweenWords {
    const char* name;
    const char* word;   // the typeset word the place follows
    int line, column;   // of the stop point after it, 0: none
};

void PrintTo(const BetweenWords& c, std::ostream* os) { *os << c.name; }

class VirtualStops : public testing::TestWithParam<BetweenWords> {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        const std::string sample = Kpsewhich("sample2e.tex");
        ASSERT_FALSE(sample.empty());
        const std::vector<unsigned char> bytes = Read_Bytes(sample);
        source_ = new std::string(bytes.begin(), bytes.end());
        ASSERT_TRUE(Run_Latex(folder_->path(), "sample2e", *source_, {"-src-specials"}));
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        delete source_;
    }
    void SetUp() override
    {
        DVI_Document* document = Open_DVI_Document(folder_->file("sample2e.dvi"), nullptr);
        ASSERT_NE(document, nullptr);
        list_ = std::make_unique<StopPointList>();
        {
            // One device unit per point.
            StopPointRecording recording(list_.get());
            Redraw_DVI_Page(document, 0, 0, 0, 65536, 65536, recorder_.target());
        }
        End_Stop_Page(list_.get());
        lookup_ = Source_Texts_From_Lines([](const std::string& file, std::vector<std::string>* lines) {
            if (file != "sample2e.tex")
                return false;
            *lines = Split_Lines(*source_);
            return true;
        });
        Resolve_Stop_Columns(list_.get(), 0, lookup_);
        real_count_ = list_->count;
        real_.assign(list_->points.begin(), list_->points.begin() + real_count_);
        added_ = Add_Virtual_StopPoints(list_.get(), 0, lookup_);
    }
    const StopPoint& at(int i) const { return list_->points[static_cast<size_t>(i)]; }
    // The index of the word's end marker: the word's letters, then a run end.
    int marker_after(const std::string& word) const
    {
        for (int i = 0; i + static_cast<int>(word.size()) < list_->count; ++i) {
            size_t k = 0;
            while (k < word.size() && at(i + static_cast<int>(k)).code == static_cast<unsigned char>(word[k]))
                ++k;
            if (k == word.size() && at(i + static_cast<int>(k)).code == STOP_RUN_END)
                return i + static_cast<int>(k);
        }
        return -1;
    }

    static TempFolder* folder_;
    static std::string* source_;
    KpsewhichPages pages_;
    RecordingTarget recorder_;
    std::unique_ptr<StopPointList> list_;
    SourceTextLookup lookup_;
    std::vector<StopPoint> real_;
    int real_count_ = 0, added_ = 0;
};

TempFolder* VirtualStops::folder_ = nullptr;
std::string* VirtualStops::source_ = nullptr;

TEST_P(VirtualStops, StandBetweenWordsWhereTheSourceHasMoreThanOneBlank)
{
    const BetweenWords& c = GetParam();
    const int marker = marker_after(c.word);
    ASSERT_GE(marker, 0) << c.word;
    ASSERT_LT(marker + 1, list_->count);
    const StopPoint& end = at(marker);
    const StopPoint& after = at(marker + 1);
    if (c.line == 0) {
        EXPECT_NE(after.code, STOP_RUN_END) << "the next word follows the word's end";
        return;
    }
    ASSERT_EQ(after.code, STOP_RUN_END) << "a stop point after the word's end";
    EXPECT_EQ(after.line, c.line);
    EXPECT_EQ(after.column, c.column);
    EXPECT_EQ(after.file_special, end.file_special);
    EXPECT_EQ(after.y, end.y);
    ASSERT_LT(marker + 2, list_->count);
    const StopPoint& next = at(marker + 2);
    if (next.y == end.y) {
        EXPECT_GT(after.x, end.x);
        EXPECT_LT(after.x, next.x) << "halfway to the next word";
    } else {
        EXPECT_GT(after.x, end.x) << "on past the line's last word";
    }
}

INSTANTIATE_TEST_SUITE_P(Sample2e, VirtualStops, testing::Values(
    BetweenWords{"TwoBlanks", "ends", 33, 10},
    BetweenWords{"ThreeBlanks", "by", 34, 6},
    BetweenWords{"LineEndBeforeAnIndentedLine", "marked", 34, 1},
    BetweenWords{"OneBlank", "words", 0, 0},
    BetweenWords{"LineEndBeforeALineStart", "many", 0, 0}),
    [](const testing::TestParamInfo<BetweenWords>& info) { return std::string(info.param.name); });

TEST_F(VirtualStops, KeepTheRealStopPointsInOrder)
{
    EXPECT_GT(added_, 5);
    ASSERT_EQ(list_->count, real_count_ + added_);
    // Without the added ones (a run end right after a run end), the list
    // is the page's as recorded.
    std::vector<StopPoint> kept;
    for (int i = 0; i < list_->count; ++i)
        if (!(i > 0 && at(i).code == STOP_RUN_END && at(i - 1).code == STOP_RUN_END))
            kept.push_back(at(i));
    ASSERT_EQ(static_cast<int>(kept.size()), real_count_);
    for (int i = 0; i < real_count_; ++i) {
        const StopPoint& a = kept[static_cast<size_t>(i)];
        const StopPoint& b = real_[static_cast<size_t>(i)];
        ASSERT_TRUE(a.code == b.code && a.x == b.x && a.y == b.y && a.line == b.line && a.column == b.column)
            << "record " << i;
    }
}

TEST_F(VirtualStops, AFullListLosesThemAndKeepsWhatItHas)
{
    // The page's records at the very end of a full list.
    std::unique_ptr<StopPointList> full = std::make_unique<StopPointList>();
    full->files = list_->files;
    const int first = STOP_POINT_LIMIT - real_count_;
    std::copy(real_.begin(), real_.end(), full->points.begin() + first);
    full->count = STOP_POINT_LIMIT;
    EXPECT_EQ(Add_Virtual_StopPoints(full.get(), first, lookup_), 0);
    EXPECT_EQ(full->count, STOP_POINT_LIMIT);
    EXPECT_EQ(full->points[STOP_POINT_LIMIT - 1].code, real_.back().code);
}

}  // namespace
