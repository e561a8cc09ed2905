// Where the main frame opens: the stored geometry, or defaults taken from
// the display, kept at least 800 x 600 and on the virtual screen.
#pragma once

struct FrameGeometry {
    int x, y, w, h;
    int maximised;
};

// The defaults for a display of that client size: a frame at most 1024
// wide, centred, 10 pixels from the top, the display's height less 20.
FrameGeometry Frame_DefaultGeometry(int display_w, int display_h);

// The stored geometry made to fit the virtual screen: a width below 800
// becomes 800 and one above the screen the screen's (600 and the screen's
// height likewise); a negative position becomes 0, one that would put the
// frame past the right or bottom edge moves it back onto the screen.
FrameGeometry Frame_FitGeometry(FrameGeometry stored, int virtual_w, int virtual_h);
