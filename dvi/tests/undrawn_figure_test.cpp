// Which specials name a figure that is not drawn, and what the author is
// told about it.
#include <gtest/gtest.h>

#include <string>

#include "dvi/undrawn_figure.h"

namespace {

struct NoticeCase {
    // Handed over exactly as written, so leading blanks, trailing blanks and upper case reach the
    // function under test.
    const char* special;
    const char* notice;  // "" for none
};

class UndrawnFigure : public testing::TestWithParam<NoticeCase> {};

// Compares the whole notice, so a change to its wording must be made in the cases too.
TEST_P(UndrawnFigure, NamesTheFigureAndTheRemedy) {
    EXPECT_EQ(DVI_Undrawn_Figure_Notice(GetParam().special), GetParam().notice);
}

// " PDF:epdf (plot.pdf)" shows that a leading blank and capitals still match, with the notice
// naming pdf:epdf in lower case. Empty parentheses give "A figure" in place of a name. Parentheses
// alone are not enough: pdf:dest and ps: have them and yield no notice.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndrawnFigure,
    testing::Values(
        NoticeCase{"pdf:image bbox 0 0 40 30 clip 0 width 56.9055pt (fig.png) ",
                   "Figure fig.png not drawn: load graphicx with the dvips option, or use EPS (pdf:image is "
                   "dvipdfmx's)."},
        NoticeCase{" PDF:epdf (plot.pdf)",
                   "Figure plot.pdf not drawn: load graphicx with the dvips option, or use EPS (pdf:epdf is "
                   "dvipdfmx's)."},
        NoticeCase{"pdf:image ()",
                   "A figure not drawn: load graphicx with the dvips option, or use EPS (pdf:image is dvipdfmx's)."},
        NoticeCase{"pdf:dest (page.1) [@thispage /XYZ @xpos @ypos null]", ""},
        NoticeCase{"ps: (fig.png) run", ""}, NoticeCase{"psfile=fig.eps", ""}));

}  // namespace
