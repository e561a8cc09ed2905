// The pixel grid PostScript sees as device space on a raster page.
//
// Paths, the clip and everything the drivers receive stay in device units
// (1/1000 inch, graphics/device_space.h) on every output. A raster page,
// though, is drawn on pixels, and PostScript programs snap to them through
// device space as every raster device defines it: pstricks rounds its hatch
// spacing with "dtransform round ... idtransform", drawing programs place
// edges with "transform round ... itransform". With device space in 1/1000
// inch those round to a tenth of a pixel at 100 dpi, and the hatch lines
// drift a pixel every few lines from where gs draws them.
//
// So while a raster page is drawn (dvirender, psrender, the preview), the
// matrix operators show device space in the page's pixels: the matrices
// currentmatrix and defaultmatrix hand out and setmatrix takes are the
// CTM followed by the pixel scale, transform, dtransform, itransform and
// idtransform map to and from pixels, and so do the operators that take or
// give device coordinates (the bounding-box trackers, active rectangles). The CTM itself keeps mapping to
// device units. Without a raster page (the document writers, the printer)
// the scale is 1 and PostScript sees device units, unchanged.
#pragma once

#include "graphics/matrix.h"

// Pixels per device unit on the raster page being drawn. One scale for
// both axes: a matrix that keeps circles round (a = d, b = -c) keeps them
// round through setmatrix, as the driver's pens test it exactly.
void DevicePixels_Set(float per_unit);
// Device space in device units again (no raster page).
void DevicePixels_Reset();
// Whether a raster page's pixel grid is in force.
bool DevicePixels_Active();
// Units per inch of device space as PostScript sees it: the raster page's
// pixels per inch, else device units per inch.
double DevicePixels_PerInch();

// Whether strokes are adjusted to the pixel grid unless a program says
// otherwise. gs adjusts them below 150 dpi only: at higher resolutions
// its lines keep their exact widths (and cover every pixel they touch).
// Without a raster page, as on the page writers, they are adjusted.
bool DevicePixels_AdjustStrokes();

// m, which maps to device units, followed by the pixel scale: the matrix
// PostScript sees. m itself without a raster page.
Matrix DevicePixels_Shown(const Matrix& m);
// The matrix to device units of shown, a matrix PostScript gave to device
// space. shown itself without a raster page.
Matrix DevicePixels_Taken(const Matrix& shown);

// A device point as PostScript sees it, from device units, in place.
void DevicePixels_ShowPoint(float* x, float* y);
// A device point PostScript gave, to device units, in place.
void DevicePixels_TakePoint(float* x, float* y);
