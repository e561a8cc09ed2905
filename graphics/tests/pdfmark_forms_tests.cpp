// pdfmark's /BP ... /EP forms: recorded without a mark on the page, and
// painted by /SP under the matrix current then.
#include <gtest/gtest.h>

#include <string>

#include "graphics/pdfmark_forms.h"
#include "graphics/tests/graphics_kernel.h"

using namespace gtest_graphics;

namespace {

class PdfmarkForms : public GraphicsKernel {
protected:
    void TearDown() override {
        PdfmarkForms_Close();
        GraphicsKernel::TearDown();
    }
};

constexpr const char* RED_SQUARE =
    "[ /_objdef {sq} /BBox [0 0 100 100] /BP pdfmark "
    "1 0 0 setrgbcolor 10 10 moveto 30 10 lineto 30 30 lineto 10 30 lineto closepath fill "
    "[ /EP pdfmark ";

struct FormCase {
    const char* name;
    const char* program;
    const char* log;  // what the recorder saw after the form was defined (the
                      // colour the form set stays, as nothing saved it)
};

const FormCase CASES[] = {
    {"shown where it was defined", "[ {sq} /SP pdfmark",
     "SetColor 0x0000ff\nFill 5 rule 5: m 10 -10 l 30 -10 l 30 -30 l 10 -30 z\nClip 0 rule 0\nSetColor 0x0000ff"},
    {"shown under a translation", "150 150 translate [ {sq} /SP pdfmark",
     "SetColor 0x0000ff\nFill 5 rule 5: m 160 -160 l 180 -160 l 180 -180 l 160 -180 z\nClip 0 rule 0\n"
     "SetColor 0x0000ff"},
    {"shown twice", "[ {sq} /SP pdfmark 2 2 scale [ {sq} /SP pdfmark",
     "SetColor 0x0000ff\nFill 5 rule 5: m 10 -10 l 30 -10 l 30 -30 l 10 -30 z\nClip 0 rule 0\nSetColor 0x0000ff\n"
     "SetColor 0x0000ff\nFill 5 rule 5: m 20 -20 l 60 -20 l 60 -60 l 20 -60 z\nClip 0 rule 0\nSetColor 0x0000ff"},
    {"a name no form has", "[ {other} /SP pdfmark", ""},
};

TEST_F(PdfmarkForms, DefinedWithoutMarksAndShownUnderTheCurrentMatrix) {
    for (const FormCase& c : CASES) {
        SCOPED_TRACE(c.name);
        UseRecorder();
        ASSERT_EQ(RunPS((std::string("gsave ") + RED_SQUARE).c_str()), 0) << LastErrorName() << Stack();
        EXPECT_EQ(RecordingDriver_Text(), "");
        RecordingDriver_Clear();
        ASSERT_EQ(RunPS(c.program), 0);
        EXPECT_EQ(RecordingDriver_Text(), c.log);
        ASSERT_EQ(RunPS("grestore"), 0);
        PdfmarkForms_Close();
    }
}

// A restore takes the fonts a form drew with: the form is forgotten, and a
// form left open by it no longer swallows the page's drawing.
TEST_F(PdfmarkForms, RestoreForgetsTheFormsMadeInsideTheSave) {
    UseRecorder();
    ASSERT_EQ(RunPS((std::string("save ") + RED_SQUARE + "restore [ {sq} /SP pdfmark").c_str()), 0);
    EXPECT_EQ(RecordingDriver_Text().find("Fill"), std::string::npos) << RecordingDriver_Text();
    ASSERT_EQ(RunPS("save [ /_objdef {open} /BP pdfmark restore 0 0 moveto 5 0 lineto 5 5 lineto 0 5 lineto closepath fill"), 0);
    EXPECT_NE(RecordingDriver_Text().find("Fill 5 rule 5: m 0 0 l 5 0 l 5 -5 l 0 -5 z"), std::string::npos)
        << RecordingDriver_Text();
}

}  // namespace
