// The 15 bounding-box trackers: rectangles in device units that grow to
// include every point painted while their mask bit is set (.setbbox,
// .getbbox, and the DVI renderer's figure boxes).
#pragma once

#include <cstdint>

constexpr int BBOX_TRACKERS = 15;

struct BBoxTracker {
    float rect[BBOX_TRACKERS][4];  // x0, y0, x1, y1
    uint32_t active;               // bit i: tracker i is active
};

extern BBoxTracker BBox_Trackers;

// Callers empty a tracker with this rectangle.
constexpr float BBOX_EMPTY[4] = {1e32f, 1e32f, -1e32f, -1e32f};

// 0 for an index above 14 (negative included); else 1.
int BBox_Enable(int index, int on);
int BBox_Set(int index, float x0, float y0, float x1, float y1);
// Extends every active tracker to include (x, y).
void BBox_AddPoint(float x, float y);
inline bool BBox_AnyActive() { return BBox_Trackers.active != 0; }
