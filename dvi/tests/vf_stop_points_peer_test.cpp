// Stop points of characters that a virtual font draws with rules: Times'
// OT1 virtual font (ptmr7t, from TeX Live's psnfss) has no Gamma and
// draws a half-em box for it. Its stop point stands on that box; a
// character the font draws with a glyph keeps the font's em box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dvi/dvi_document_cache.h"
#include "dvi/stop_points.h"
#include "message_capture.h"
#include "peer_support.h"
#include "recording_target.h"

namespace {

const char* const kTimesSource = R"(\documentclass{article}
\pagestyle{empty}
\begin{document}
\fontencoding{OT1}\fontfamily{ptm}\fontsize{10}{12}\selectfont A\char0 B
\end{document}
)";

struct RuleCase {
    const char* name;
    uint16_t code;
    int height;         // of the stop point, in points
    bool on_rule;       // placed by the rule that draws it
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class SyntizedChars : public testing::TestWithParam<RuleCase> {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        ASSERT_TRUE(Run_Latex(folder_->path(), "times", kTimesSource));
    }
    static void TearDownTestSuite() { delete folder_; }
    static TempFolder* folder_;
    KpsewhichPages pages_;
};

TempFolder* SyntizedChars::folder_ = nullptr;

TEST_P(SyntizedChars, StandOnTheRuleThatDrawsThem)
{
    const RuleCase& c = GetParam();
    DVI_Document* document = Open_DVI_Document(folder_->file("times.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    auto list = std::make_unique<StopPointList>();
    RecordingTarget recorder;
    MessageCapture messages;
    {
        // One device unit per point.
        StopPointRecording recording(list.get());
        Redraw_DVI_Page(document, 0, 0, 0, 65536, 65536, recorder.target());
    }
    EXPECT_EQ(messages.count("WARNING: Compute Stop Point for syntized char"), 1);
    ASSERT_EQ(recorder.rules.size(), 1u) << "the box drawn for the missing Gamma";
    const auto& rule = recorder.rules[0];
    int index = -1;
    for (int i = 0; i < list->count && index < 0; ++i)
        if (list->points[static_cast<size_t>(i)].code == c.code)
            index = i;
    ASSERT_GE(index, 0);
    const StopPoint& p = list->points[static_cast<size_t>(index)];
    EXPECT_EQ(p.height, c.height);
    if (c.on_rule) {
        EXPECT_EQ(p.x, static_cast<int32_t>(rule.x));
        EXPECT_EQ(p.y, static_cast<int32_t>(rule.y));
    } else {
        EXPECT_NE(p.x, static_cast<int32_t>(rule.x));
    }
}

INSTANTIATE_TEST_SUITE_P(Times, SyntizedChars, testing::Values(
    RuleCase{"GlyphBefore", 'A', 8, false},
    RuleCase{"MissingGammaBox", 0, 5, true},
    RuleCase{"GlyphAfter", 'B', 8, false}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
