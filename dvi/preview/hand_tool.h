// The hand tool: the right button drags the pages under the pointer, and
// dragged past the top or the bottom of the row it turns pages (when page
// turning is on).
#pragma once

struct HandToolState {
    int start_x = 0, start_y = 0;
    int last_x = 0, last_y = 0;
    bool moved = false;
    int horizontal_room = 0, vertical_room = 0;
    int scroll_x = 0, scroll_y = 0;  // at the start
    int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// The pointer moves this far before a drag counts as a move.
constexpr int HAND_MOVE_THRESHOLD = 5;

// 1 when the pages can be dragged at all (the slide is larger than the
// window), else 0 and nothing happens.
int Hand_Tool_Begin(HandToolState* state, int x, int y);
// Follows the pointer; returns 1, or 0 on release.
int Hand_Tool(HandToolState* state, int x, int y, bool release);
