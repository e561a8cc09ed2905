/*
 * Turns a range of stop points into highlight rectangles in one pass, taking each width from the
 * following record and widening the last rectangle where possible.
 */
#include "dvi/preview/selection_boxes.h"

#include <algorithm>

namespace {

bool lines_overlap(const StopPoint& a, const StopPoint& b)
{
    return a.y - a.height < b.y && b.y - b.height < a.y;
}

}  // namespace

std::vector<XorRect> Selection_Boxes(const StopPointList& list, int from, int to)
{
    std::vector<XorRect> boxes;
    from = std::max(from, 0);
    // The last box reaches to the stop point after the range.
    to = std::min(to, list.count - 1);
    for (int i = from; i < to; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        const StopPoint& next = list.points[static_cast<size_t>(i) + 1];
        if (p.code == STOP_BOX_ENTRY || next.x <= p.x)
            continue;
        // On a different baseline, next still bounds the box if the heights overlap, as with a
        // superscript, but not after a run end.
        if (next.y != p.y && (p.code == STOP_RUN_END || !lines_overlap(p, next)))
            continue;
        const XorRect box{p.x, p.y - p.height - 1, next.x - p.x, p.height + 2};
        if (!boxes.empty()) {
            XorRect& last = boxes.back();
            // Glyphs of unequal height stay separate; x 10, w 6 followed by x 16, w 5 becomes x
            // 10, w 11.
            if (last.x + last.w == box.x && last.y == box.y && last.h == box.h) {
                last.w += box.w;
                continue;
            }
        }
        boxes.push_back(box);
    }
    return boxes;
}
