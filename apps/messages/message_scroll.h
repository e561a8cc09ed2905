// Where the view stands in the messages: one axis per scroll bar, and which
// message each row shows. Rows count from the bottom, where the newest
// message stands when the view is scrolled to its end.
#pragma once

#include <vector>

namespace messages {

struct ScrollAxis {
    int position = 0;
    int thumb = 0;   // rows (or columns) the window shows
    int range = 0;   // messages (or columns) there are

    // The largest position: the end of the axis, never below 0, so that a
    // window taller than the list still starts at position 0.
    int last() const { return range > thumb ? range - thumb : 0; }
};

enum class ScrollMove {
    To,        // to `amount`
    By,        // by `amount` (negative: up or left)
    PageBack,  // one page up or left
    PageOn,    // one page down or right
    Start,
    End,
};

// Moves the axis, clamping to 0..last(). `page` is the size of a page.
// Returns true when the position changed.
bool scroll_axis(ScrollAxis& axis, ScrollMove move, int amount, int page);

// The axes after the messages were counted anew: the vertical one at its
// end, so that the newest message is on the bottom row, the horizontal one
// at column 0 over the 100 columns a message can have.
struct ViewScroll {
    ScrollAxis vertical;
    ScrollAxis horizontal;
};
ViewScroll scroll_to_newest(int messages, int rows, int columns);

// The keys of the view; other keys are not the view's.
enum class ScrollKey { End, Home, Up, Down, PageUp, PageDown, Left, Right };
bool scroll_by_key(ViewScroll& scroll, ScrollKey key, bool ctrl, int page_rows);

// The message of each drawn row, the bottom row first: its index in the
// newest-first list, or -1 where the row shows no message.
std::vector<int> rows_bottom_up(const ScrollAxis& vertical, int rows_drawn, int messages);

}  // namespace messages
