#include "apps/messages/frame_geometry.h"

#include <algorithm>

namespace messages {
namespace {

constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 200;

// One axis: a saved size is raised to the minimum, then any size is cut to
// the screen and the start moved so that the window lies on it.
void fit(int& start, int& size, bool size_saved, int minimum, int screen_start, int screen_size) {
    if (size_saved && size < minimum)
        size = minimum;
    size = std::min(size, screen_size);
    start = std::max(start, screen_start);
    if (start + size > screen_start + screen_size)
        start = screen_start + screen_size - size;
}

}  // namespace

Box frame_geometry(const Box& work_area, const Box& screen, const SavedGeometry& saved) {
    int default_width = std::min(work_area.width, 1024);
    int default_height = work_area.height >= 600 ? 200 : work_area.height / 3;
    Box box;
    box.width = saved.width.value_or(default_width);
    box.height = saved.height.value_or(default_height);
    box.x = saved.x.value_or(work_area.x + 10);
    box.y = saved.y.value_or(work_area.y + work_area.height - default_height);
    fit(box.x, box.width, saved.width.has_value(), kMinimumWidth, screen.x, screen.width);
    fit(box.y, box.height, saved.height.has_value(), kMinimumHeight, screen.y, screen.height);
    return box;
}

}  // namespace messages
