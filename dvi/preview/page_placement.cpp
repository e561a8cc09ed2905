/*
 * Converts stop points between page-and-offset and paint index by a linear scan; each record's
 * range ends where the next begins, so the end marker is read too.
 */
#include "dvi/preview/page_placement.h"

#include <algorithm>

int Page_To_Slide_Pos(PagePosition* position, const PagePlacement* placements, int count) {
    for (int i = 0; i < count; ++i) {
        if (placements[i].page != position->page) continue;
        const int last = placements[i + 1].first_stop - 1;
        // First stops 10 and 14 with offset 7 give 13; a negative offset gives 10.
        position->index = std::min(placements[i].first_stop + std::max(position->offset, 0), last);
        return 1;
    }
    return 0;
}

int Slide_To_Page_Pos(PagePosition* position, const PagePlacement* placements, int count) {
    for (int i = 0; i < count; ++i) {
        // A page without stop points has an empty range and never matches.
        if (position->index < placements[i].first_stop || position->index >= placements[i + 1].first_stop) continue;
        position->page = placements[i].page;
        position->offset = position->index - placements[i].first_stop;
        return 1;
    }
    position->page = count > 0 ? placements[0].page : 0;
    position->offset = 0;
    return 0;
}
