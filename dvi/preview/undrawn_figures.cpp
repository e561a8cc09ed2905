/*
 * Keeps one list of notices sorted by page and finds out whether drawing a page again changed its
 * entries. Begin_Page_Figures sets the page's old notices aside, and End_Page_Figures compares
 * them with those noted in between, so the calls must come in that order.
 */
#include "dvi/preview/undrawn_figures.h"

#include <algorithm>

namespace {

std::vector<UndrawnFigure> figures;
// The page being drawn and its entries before this drawing.
int drawn_page = -1;
std::vector<std::string> before;

std::vector<std::string> notices_of(int page)
{
    std::vector<std::string> notices;
    for (const UndrawnFigure& f : figures)
        if (f.page == page)
            notices.push_back(f.notice);
    return notices;
}

}  // namespace

const std::vector<UndrawnFigure>& Undrawn_Figures() { return figures; }

void Begin_Page_Figures(int page)
{
    drawn_page = page;
    before = notices_of(page);
    std::erase_if(figures, [&](const UndrawnFigure& f) { return f.page == page; });
}

void Note_Undrawn_Figure(const std::string& notice)
{
    // A figure drawn twice on its page (two copies) is said once.
    for (const UndrawnFigure& f : figures)
        if (f.page == drawn_page && f.notice == notice)
            return;
    // Goes behind the page's earlier notices: with pages 0, 2, 2 a note for page 1 lands second.
    const auto after = std::upper_bound(figures.begin(), figures.end(), drawn_page,
                                        [](int page, const UndrawnFigure& f) { return page < f.page; });
    figures.insert(after, {drawn_page, notice});
}

bool End_Page_Figures()
{
    // The comparison is by order too: the same notices in another order count as changed.
    const bool changed = notices_of(drawn_page) != before;
    drawn_page = -1;
    before.clear();
    return changed;
}

void Forget_Undrawn_Figures()
{
    figures.clear();
}
