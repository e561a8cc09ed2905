// Where the messages window opens: a strip along the bottom of the work
// area unless a geometry was saved, kept on the screen either way.
#pragma once

#include <optional>

namespace messages {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct SavedGeometry {
    std::optional<int> x, y, width, height;
};

// work_area: the display without the task bar; screen: the virtual screen
// (all displays). The defaults are a strip min(width, 1024) wide and 200
// high (a third of the work area below 600 pixels) at the bottom of the
// work area, 10 pixels from its left edge. A saved size is kept at least
// 600 by 200; the defaults already fit the display and stay as they are.
// Any size is cut to the screen, and the window is moved onto it.
Box frame_geometry(const Box& work_area, const Box& screen, const SavedGeometry& saved);

}  // namespace messages
