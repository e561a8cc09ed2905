/*
 * Keeps the rectangles and their enable bits in one global and stretches each enabled rectangle
 * over the points it is handed.
 */
#include "graphics/bbox_tracker.h"

BBoxTracker BBox_Trackers = {};

namespace {
bool valid(int index) { return index >= 0 && index < BBOX_TRACKERS; }
}

int BBox_Enable(int index, int on) {
    if (!valid(index)) return 0;
    const uint32_t bit = 1u << index;
    if (on)
        BBox_Trackers.active |= bit;
    else
        BBox_Trackers.active &= ~bit;
    return 1;
}

int BBox_Set(int index, float x0, float y0, float x1, float y1) {
    if (!valid(index)) return 0;
    float* r = BBox_Trackers.rect[index];
    r[0] = x0;
    r[1] = y0;
    r[2] = x1;
    r[3] = y1;
    return 1;
}

void BBox_AddPoint(float x, float y) {
    for (int i = 0; i < BBOX_TRACKERS; ++i) {
        if (!(BBox_Trackers.active & (1u << i))) continue;
        float* r = BBox_Trackers.rect[i];
        // Both edges of an axis are tested independently, since the first point after BBOX_EMPTY
        // must set both: (5, 7) gives 5, 7, 5, 7.
        if (x < r[0]) r[0] = x;
        if (y < r[1]) r[1] = y;
        if (x > r[2]) r[2] = x;
        if (y > r[3]) r[3] = y;
    }
}
