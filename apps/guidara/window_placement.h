// Where the main window opens: the size and position saved under the
// user's registry key "Software\Pellix\Guidara" (values Width, Height,
// xPos, yPos), kept on the screen.
#pragma once

namespace guidara {

struct WindowPlacement {
    int x, y, width, height;
};

// The saved placement (missing values take their defaults: 7/8 of the
// screen's width and 3/4 of its height, at 1/16 and 1/8 of them), with
// the width and height kept between 100 and the screen's size, and x and
// y at most 128 pixels short of the screen's right and bottom edges.
WindowPlacement LoadWindowPlacement(int screen_width, int screen_height);

// Saves the placement; called when the window is moved or resized while
// neither minimised nor maximised. Returns false when it cannot be written.
bool SaveWindowPlacement(const WindowPlacement& placement);

}  // namespace guidara
