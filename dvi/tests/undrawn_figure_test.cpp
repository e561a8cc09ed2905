// Which specials name a figure that is not drawn, and what the author is
// told about it.
#include <gtest/gtest.h>

#include <string>

#include "dvi/undrawn_figure.h"

namespace {

struct NoticeCase {
    const char* special;
    const char* notice;  // "" for none
};

class UndrawnFigure : public testing::TestWithParam<NoticeCase> {};

TEST_P(UndrawnFigure, NamesTheFigureAndTheRemedy) {
    EXPECT_EQ(DVI_Undrawn_Figure_Notice(GetParam().special), GetParam().notice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndrawnFigure,
    testing::Values(
        NoticeCase{"pdf:image bbox 0 0 40 30 clip 0 width 56.9055pt (fig.png) ",
                   "Figure fig.png is not drawn: its special (pdf:image) is for dvipdfmx. Load graphicx with the "
                   "dvips option, or give the figure as EPS."},
        NoticeCase{" PDF:epdf (plot.pdf)",
                   "Figure plot.pdf is not drawn: its special (pdf:epdf) is for dvipdfmx. Load graphicx with the "
                   "dvips option, or give the figure as EPS."},
        NoticeCase{"pdf:image ()",
                   "A figure is not drawn: its special (pdf:image) is for dvipdfmx. Load graphicx with the "
                   "dvips option, or give the figure as EPS."},
        NoticeCase{"pdf:dest (page.1) [@thispage /XYZ @xpos @ypos null]", ""},
        NoticeCase{"ps: (fig.png) run", ""}, NoticeCase{"psfile=fig.eps", ""}));

}  // namespace
