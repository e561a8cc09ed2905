#include "shell/frame_geometry.h"

#include <algorithm>

FrameGeometry Frame_DefaultGeometry(int display_w, int display_h) {
    const int w = std::min(display_w, 1024);
    return FrameGeometry{(display_w - w) / 2, 10, w, display_h - 20, 0};
}

FrameGeometry Frame_FitGeometry(FrameGeometry g, int virtual_w, int virtual_h) {
    g.w = g.w < 800 ? 800 : std::min(g.w, virtual_w);
    g.h = g.h < 600 ? 600 : std::min(g.h, virtual_h);
    if (g.x < 0) g.x = 0;
    else if (g.x + g.w > virtual_w) g.x = virtual_w - g.w;
    if (g.y < 0) g.y = 0;
    else if (g.y + g.h > virtual_h) g.y = virtual_h - g.h;
    return g;
}
