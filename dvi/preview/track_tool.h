// The rectangle tool: a rectangle dragged on the window, XOR-drawn while
// it is dragged (a cyan frame, filled red for the zoom box), then either
// zoomed to fill the window (kind 0, the right button with Ctrl) or taken
// as a snapshot of the window (kind 1, the left button with Ctrl).
#pragma once

#include <vector>

#include "dvi/preview/xor_pixels.h"

enum TrackKind { TRACK_ZOOM = 0, TRACK_SNAPSHOT = 1 };

struct TrackToolState {
    int kind = TRACK_ZOOM;
    int client_width = 0, client_height = 0;
    int start_x = 0, start_y = 0;
    int x = 0, y = 0;  // the current corner
};

// A rectangle this small (in either direction) does nothing.
constexpr int TRACK_MIN_SIZE = 4;
// One zoom box multiplies the zoom by at most this.
constexpr float TRACK_MAX_ZOOM_STEP = 44.0f;

// Starts at the point with the window's client size and draws the
// rectangle. Returns 1.
int Track_Tool_Begin(TrackToolState* state, int kind, int x, int y, int client_width, int client_height);
// Moves the current corner (the rectangle drawn anew); on release the
// rectangle is taken away and, when it is large enough, acted on: 1.
// Otherwise 0. `snapshot` does kind 1's work with the rectangle.
int Track_Tool(TrackToolState* state, int x, int y, bool release,
               int (*snapshot)(const TrackToolState& state));
// The rectangle's pixels XOR-drawn now, if it is shown: the frame in
// `pen`, the inside in `fill` (empty for a snapshot rectangle).
void Track_Tool_Shown(std::vector<XorRect>* pen, std::vector<XorRect>* fill);
// The colours of the frame and the fill (0x00RRGGBB).
constexpr uint32_t TRACK_PEN_RGB = 0x00FFFF;
constexpr uint32_t TRACK_FILL_RGB = 0xFF0000;

// Zooms so that the rectangle fills the window (client size at the
// start), its centre at the window's centre.
void Fit_Selection_To_Window(const TrackToolState& state);
