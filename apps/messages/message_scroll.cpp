/*
 * Does the scrolling arithmetic without any window: moves are clamped on one axis, keys are turned
 * into such moves, and a vertical position is turned into message indexes.
 */
#include "apps/messages/message_scroll.h"

#include <algorithm>

namespace messages {

bool scroll_axis(ScrollAxis& axis, ScrollMove move, int amount, int page) {
    int target = axis.position;
    switch (move) {
    case ScrollMove::To: target = amount; break;
    case ScrollMove::By: target = axis.position + amount; break;
    case ScrollMove::PageBack: target = axis.position - page; break;
    case ScrollMove::PageOn: target = axis.position + page; break;
    case ScrollMove::Start: target = 0; break;
    case ScrollMove::End: target = axis.last(); break;
    }
    // With 50 messages and 12 rows last() is 38, so a page on from 30 aims at 42 and stops at 38.
    // As last() is never negative, the clamp bounds are in order.
    target = std::clamp(target, 0, axis.last());
    bool changed = target != axis.position;
    axis.position = target;
    return changed;
}

ViewScroll scroll_to_newest(int messages, int rows, int columns) {
    ViewScroll scroll;
    scroll.vertical = {0, std::max(rows, 0), std::max(messages, 0)};
    scroll.vertical.position = scroll.vertical.last();
    scroll.horizontal = {0, std::max(columns, 0), 100};
    return scroll;
}

bool scroll_by_key(ViewScroll& scroll, ScrollKey key, bool ctrl, int page_rows) {
    ScrollAxis& v = scroll.vertical;
    ScrollAxis& h = scroll.horizontal;
    page_rows = std::max(page_rows, 1);
    switch (key) {
    case ScrollKey::End: return scroll_axis(v, ScrollMove::End, 0, page_rows);
    case ScrollKey::Home: return scroll_axis(v, ScrollMove::Start, 0, page_rows);
    case ScrollKey::Up: return scroll_axis(v, ScrollMove::By, -1, page_rows);
    case ScrollKey::Down: return scroll_axis(v, ScrollMove::By, 1, page_rows);
    case ScrollKey::PageUp: return scroll_axis(v, ScrollMove::PageBack, 0, page_rows);
    case ScrollKey::PageDown: return scroll_axis(v, ScrollMove::PageOn, 0, page_rows);
    case ScrollKey::Left:
        // With Ctrl the move is Start, which ignores the amount of -1.
        return scroll_axis(h, ctrl ? ScrollMove::Start : ScrollMove::By, -1, h.thumb);
    case ScrollKey::Right:
        return scroll_axis(h, ctrl ? ScrollMove::End : ScrollMove::By, 1, h.thumb);
    }
    return false;
}

std::vector<int> rows_bottom_up(const ScrollAxis& vertical, int rows_drawn, int messages) {
    std::vector<int> rows;
    // Positions grow towards newer messages and indexes towards older ones, hence the subtraction.
    // With last() at 38, position 36 puts index 2 on the bottom row and 3 above it. With 3
    // messages in 12 rows the bottom rows get 0, 1 and 2, and the rest -1.
    int index = vertical.last() - vertical.position;
    for (int row = 0; row < rows_drawn; ++row, ++index)
        rows.push_back(index >= 0 && index < messages ? index : -1);
    return rows;
}

}  // namespace messages
