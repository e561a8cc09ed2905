/*
 * Scrolls the slide by dragging. The begin call records the press point, the scroll offsets and
 * the pointer range that keeps scrolling inside the slide; each later move is clamped to that
 * range and turned into offsets measured from the press, not from the last move. With page turning
 * on, a pointer beyond the vertical range changes the page and shifts the range.
 */
#include "dvi/preview/hand_tool.h"

#include <algorithm>
#include <cstdlib>

#include "dvi/preview/preview_state.h"

namespace {

int room(int extent, int window) { return extent - window > 1 ? extent - window : 0; }

// The row's height on the slide between two pages' tops.
int row_step() { return Preview.slide.page_height + 6; }

void scroll_to(const HandToolState& s, int x, int y) {
    Preview.slide.scroll_x = s.scroll_x + s.start_x - x;
    Preview.slide.scroll_y = s.scroll_y + s.start_y - y;
    DVIScrollUpdateBars(&Preview.slide);
    Refresh_Preview(0, 0, 0, 0);
    Update_Preview();
}

}  // namespace

int Hand_Tool_Begin(HandToolState* s, int x, int y) {
    const DVI_Slide& slide = Preview.slide;
    *s = HandToolState{};
    s->start_x = x;
    s->start_y = y;
    s->horizontal_room = room(slide.slide_width, slide.window_width);
    s->vertical_room = room(slide.slide_height, slide.window_height);
    s->scroll_x = slide.scroll_x;
    s->scroll_y = slide.scroll_y;
    // At x_min the scroll equals the full room, at x_max it is 0: pressed at 100 with scroll 30
    // and room 200, the pointer may run from -70 to 130.
    s->x_min = x + slide.scroll_x - s->horizontal_room;
    s->x_max = x + slide.scroll_x;
    s->y_min = y + slide.scroll_y - s->vertical_room;
    s->y_max = y + slide.scroll_y;
    if (s->horizontal_room <= 1 && s->vertical_room <= 1) return 0;
    s->last_x = std::clamp(x, s->x_min, s->x_max);
    s->last_y = y;
    return 1;
}

int Hand_Tool(HandToolState* s, int x, int y, bool release) {
    if (release) return 0;
    x = std::clamp(x, s->x_min, s->x_max);
    bool turned = false;
    if (Preview.slide.page_turn && Preview.document) {
        while (y < s->y_min && Preview.slide.first_page + 1 < Preview_TotalPages()) {
            ++Preview.slide.first_page;
            New_Page("Hand_Tool++");
            s->y_min -= row_step();
            s->y_max -= row_step();
            // The new first page starts one row lower, so the scroll base drops by a row to keep
            // the same spot under the pointer.
            s->scroll_y -= row_step();
            turned = true;
        }
        while (y > s->y_max && Preview.slide.first_page > 0) {
            --Preview.slide.first_page;
            New_Page("Hand_Tool--");
            s->y_min += row_step();
            s->y_max += row_step();
            s->scroll_y += row_step();
            turned = true;
        }
    }
    y = std::clamp(y, std::min(s->y_min, s->y_max), s->y_max);
    if (turned || x != s->last_x || y != s->last_y) {
        if (std::abs(x - s->start_x) >= HAND_MOVE_THRESHOLD || std::abs(y - s->start_y) >= HAND_MOVE_THRESHOLD)
            s->moved = true;
        scroll_to(*s, x, y);
    }
    s->last_x = x;
    s->last_y = y;
    return 1;
}
