// Whether a drawing stayed inside the box its picture is kept of: what it
// painted outside would be missing wherever the picture is copied to.
// Painting calls say generously what they may touch (a stroke its pen and
// miters, text some ems round its glyphs); where that goes beyond the box,
// the pixels of a ring round the box, read before and after the drawing,
// tell whether anything there really changed.
#pragma once

#include <vector>

#include "graphics/cache/cache_bitmap.h"

struct WatchBox {
    int left, top, right, bottom;  // device pixels, right and bottom excluded
};

class DrawingWatch {
public:
    // Reads the ring's pixels (the strips round the box, within page) and
    // starts watching the device.
    DrawingWatch(const WatchBox& box, const WatchBox& page);
    // Ends watching: true when nothing was painted outside the box.
    bool stayed_inside();

private:
    struct Strip {
        WatchBox area;
        CacheBitmap before;
    };
    WatchBox box_;
    WatchBox ring_;
    std::vector<Strip> strips_;
    bool have_before_ = true;
};
