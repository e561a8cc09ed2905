#include "shell/frame_geometry.h"

#include <algorithm>

namespace {

// One axis: the size raised to the minimum, cut to the area, and the start
// moved so that the frame lies in the area.
void fit(int& start, int& size, int minimum, int area_start, int area_size) {
    size = std::min(std::max(size, minimum), area_size);
    start = std::min(std::max(start, area_start), area_start + area_size - size);
}

}  // namespace

FrameGeometry Frame_DefaultGeometry(const WorkArea& work) {
    const int w = std::min(work.w, 1024);
    return FrameGeometry{work.x + (work.w - w) / 2, work.y + 10, w, work.h - 20, 0};
}

FrameGeometry Frame_FitGeometry(FrameGeometry g, const WorkArea& work) {
    fit(g.x, g.w, 800, work.x, work.w);
    fit(g.y, g.h, 600, work.y, work.h);
    return g;
}
