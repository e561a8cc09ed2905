// Text runs of the PostScript draw target: the font bound once through
// the prolog's findDVIfont, selected at the run's size with y turned
// down, and the characters shown where the run starts.
#include <gtest/gtest.h>

#include "dvi/render/dvi_ps_target.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/tex_font.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/opstack.h"

namespace {

using gtest_graphics::RunPS;

// A Type 3 font of unit squares whose BuildChar records each code, and a
// findDVIfont that records the name it was asked for.
const char* const FONT_PROLOG = R"(
/asked [] def /calls 0 def /shown () def
/concatstrings { exch dup length 2 index length add string dup dup 4 2 roll copy length
  4 -1 roll putinterval } def
/E 256 array def 0 1 255 { E exch /.notdef put } for
/SquareFont << /FontType 3 /FontMatrix [0.5 0 0 0.5 0 0] /FontBBox [0 0 1 1] /Encoding E
  /BuildChar { exch pop 1 string dup 0 4 -1 roll put shown exch concatstrings /shown exch def
    1 0 0 0 1 1 setcachedevice 0 0 moveto 1 0 lineto 1 1 lineto closepath fill } >> def
/x 3 SquareFont makefontID SquareFont exch /FID exch put
/TeXDict 1 dict def
TeXDict /findDVIfont { /asked exch def /calls calls 1 add def SquareFont } put
)";

class PSTextTest : public gtest_graphics::GraphicsKernel {
protected:
    void SetUp() override
    {
        GraphicsKernel::SetUp();
        ASSERT_EQ(RunPS(FONT_PROLOG), 0) << gtest_graphics::LastErrorName();
        ASSERT_TRUE(DVI_PS_Take_Prolog());
        UseRecorder();
    }
    void TearDown() override
    {
        DVI_PS_Forget_Prolog();
        GraphicsKernel::TearDown();
    }
};

TEST_F(PSTextTest, FontBoundOnceByNameObjectAndScaledDownwards)
{
    TeXFont font;
    font.name = "cmr10) (HACKED) (w) file (";
    font.rows[0] = std::make_unique<TeXFontRow>();
    font.rows[0]->widths['A'] = 32768;
    ASSERT_EQ(Select_DVI_Font(&font, 10), 0);
    ASSERT_EQ(Select_DVI_Font(&font, 20), 0);
    PS_ResetStacks();
    ASSERT_EQ(RunPS("asked type asked xcheck calls"), 0);
    EXPECT_EQ(gtest_graphics::Stack(), "nametype false 1");
    ASSERT_EQ(RunPS("asked length"), 0);
    EXPECT_EQ(PS_top().value.integer, static_cast<int32_t>(font.name.size()));
    ASSERT_NE(font.ps_font, nullptr);
    EXPECT_EQ(PS_GState.font, font.ps_font);
    EXPECT_FLOAT_EQ(font.font_matrix[0], 0.5f);
    EXPECT_FLOAT_EQ(PS_GState.font_matrix.a, 10.0f);
    EXPECT_FLOAT_EQ(PS_GState.font_matrix.d, -10.0f);
    // The procedure font had no widths: it advances by the TFM's.
    const FontRecord* record = static_cast<const FontRecord*>(font.ps_font);
    ASSERT_NE(record->widths, nullptr);
    EXPECT_EQ(record->widths['A'], 32768);
    EXPECT_EQ(record->widths['B'], 0);
}

TEST_F(PSTextTest, RunShowsItsCodesFromItsStart)
{
    TeXFont font;
    font.name = "cmr10";
    font.rows[0] = std::make_unique<TeXFontRow>();
    DVI_PSTargetOptions options;
    DVI_DrawTarget target = DVI_PS_Target(&options);
    const uint8_t codes[] = {'A', 'B', 'C'};
    DVI_TextRun run;
    run.font = &font;
    run.count = 3;
    run.codes = codes;
    run.x = 100;
    run.y = 50;
    run.size = 4;
    run.width = 6;
    target.text_run(target.context, run);
    PS_ResetStacks();
    ASSERT_EQ(RunPS("shown"), 0);
    EXPECT_EQ(gtest_graphics::Stack(), "-stringtype-");
    ASSERT_EQ(RunPS("(ABC) eq"), 0);
    EXPECT_TRUE(PS_top().value.word);
    int fills = 0;
    for (const std::string& line : RecordingDriver_Log())
        fills += line.rfind("Fill", 0) == 0;
    EXPECT_EQ(fills, 3);
    // After a special that selects a font of its own, the run's font is
    // selected again.
    ASSERT_EQ(RunPS("/OtherFont SquareFont dup length dict copy def OtherFont /FontMatrix [1 0 0 1 0 0] put "
                    "/x 3 OtherFont makefontID OtherFont exch /FID exch put"),
              0) << gtest_graphics::LastErrorName();
    target.postscript(target.context, DVI_PSKind::Raw, "OtherFont setfont", 0, 0);
    target.text_run(target.context, run);
    EXPECT_EQ(PS_GState.font, font.ps_font);
    EXPECT_FLOAT_EQ(PS_GState.font_matrix.a, 2.0f);
    // A font the prolog cannot find draws nothing and binds nothing.
    ASSERT_EQ(RunPS("TeXDict /findDVIfont { pop /nosuchfont undefined } put"), 0);
    ASSERT_TRUE(DVI_PS_Take_Prolog());
    TeXFont missing;
    missing.name = "nosuch10";
    run.font = &missing;
    RecordingDriver_Clear();
    target.text_run(target.context, run);
    EXPECT_EQ(missing.ps_font, nullptr);
    EXPECT_TRUE(RecordingDriver_Log().empty());
}

}  // namespace
