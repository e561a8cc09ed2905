// Device space, the coordinate system every driver receives.
//
// One device unit is 1/1000 inch. The default matrix is [1 0 0 -1 0 0]:
// one user unit is one device unit and the user's y axis is flipped, so a
// page W x H points wide and high lies at x in [0, W * 1000 / 72] and
// y in [-H * 1000 / 72, 0] with its top-left corner at the origin. Device
// y grows upward (as a GDI logical space with a negative y extent); a
// driver maps the page's top edge y = 0 to its first pixel row and
// converts to pixels itself. Path elements, the current point, the clip
// box and the bounding-box trackers are all in these units. PostScript on
// a raster page sees device space in the page's pixels instead
// (graphics/device_pixels.h).
#pragma once

constexpr float DEVICE_UNITS_PER_INCH = 1000.0f;
constexpr float DEVICE_UNITS_PER_POINT = 1000.0f / 72.0f;
