#include "dvi/preview/selection_highlight.h"

#include <algorithm>

#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/selection_boxes.h"

namespace {

std::vector<uint8_t> highlighted(STOP_POINT_LIMIT, 0);
// The row of pages the highlight was made on: its stop points are that
// paint's, and the same numbers on another page are other text.
int highlighted_row = -1;

// After a page turn the record names no text shown: it goes, and the
// new page shows no selection (the window composes it afresh).
void forget_when_another_row_shows()
{
    if (highlighted_row == Preview.slide.first_page)
        return;
    std::fill(highlighted.begin(), highlighted.end(), 0);
    highlighted_row = Preview.slide.first_page;
}

uint32_t as_rgb(uint32_t ref) { return (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF); }

// Flips [from, to) and XORs their boxes on the window.
void toggle_range(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, STOP_POINT_LIMIT);
    if (from >= to)
        return;
    for (int i = from; i < to; ++i)
        highlighted[static_cast<size_t>(i)] ^= 1;
    if (!Preview.window.xor_rects)
        return;
    const std::vector<XorRect> boxes = Selection_Boxes(Preview_Stops(), from, to);
    if (!boxes.empty())
        Preview.window.xor_rects(Preview.window.window, boxes.data(), static_cast<int>(boxes.size()),
                                 Selection_XOR_Color());
}

}  // namespace

uint32_t Selection_XOR_Color()
{
    // The page is drawn white while its colour is undefined.
    const uint32_t page = DVI_Color_Defined(DVI_COLOR_PAGE) ? DVI_Color_Ref(DVI_COLOR_PAGE) : 0xFFFFFF;
    return as_rgb(DVI_Color_Ref(DVI_COLOR_SELECTION) ^ page);
}

int Show_DVI_Selection(int a, int b, int)
{
    forget_when_another_row_shows();
    toggle_range(std::min(a, b), std::max(a, b));
    return 1;
}

void Set_Selection_Highlight(int from, int to)
{
    forget_when_another_row_shows();
    // Runs of stop points whose state differs from the wanted one.
    int run = -1;
    for (int i = 0; i <= STOP_POINT_LIMIT; ++i) {
        const bool differs = i < STOP_POINT_LIMIT
            && (highlighted[static_cast<size_t>(i)] != 0) != (i >= from && i < to);
        if (differs && run < 0)
            run = i;
        if (!differs && run >= 0) {
            toggle_range(run, i);
            run = -1;
        }
    }
}

std::vector<XorRect> Selection_Highlight_Boxes()
{
    forget_when_another_row_shows();
    std::vector<XorRect> boxes;
    const StopPointList& stops = Preview_Stops();
    for (int i = 0; i < stops.count;) {
        if (!highlighted[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < stops.count && highlighted[static_cast<size_t>(end)])
            ++end;
        const std::vector<XorRect> run = Selection_Boxes(stops, i, end);
        boxes.insert(boxes.end(), run.begin(), run.end());
        i = end;
    }
    return boxes;
}

bool Is_Highlighted(int index)
{
    return index >= 0 && index < STOP_POINT_LIMIT && highlighted[static_cast<size_t>(index)] != 0;
}
