// Where the main frame opens: the stored geometry, or defaults taken from
// the display, kept at least 800 x 600 and within the display's work area
// (the screen less the desktop's panels), so that the status and error
// bars at its bottom stay in sight.
#pragma once

struct FrameGeometry {
    int x, y, w, h;
    int maximised;
};

// A display's work area in screen pixels.
struct WorkArea {
    int x, y, w, h;
};

// The defaults for a work area: a frame at most 1024 wide, centred, 10
// pixels below the area's top, the area's height less 20.
FrameGeometry Frame_DefaultGeometry(const WorkArea& work);

// The stored geometry made to fit the work area: a width below 800
// becomes 800 and one above the area's the area's (600 and the area's
// height likewise; an area smaller than the minimum gives its own size);
// a frame that starts before the area's left or top edge, or would end
// past its right or bottom edge, moves back into it.
FrameGeometry Frame_FitGeometry(FrameGeometry stored, const WorkArea& work);
