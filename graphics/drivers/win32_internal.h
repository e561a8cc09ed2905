// What the parts of the Windows-style driver share: the context they
// draw on and the painting bodies behind Stroke, Fill and Clip.
#pragma once

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/gstate.h"

namespace win32_driver {

enum class ClipFillMode { clip, fill };

// The brush fills paint with: the colour, hatched when a hatch is set.
pellix::gdi::Brush FillBrush(const GState& g);

// The stroke of the current graphics state's line parameters along path.
void StrokeFill(pellix::gdi::DeviceContext& dc, const PathElement* path, int count);
// Fills (rule 5 or 6) or makes the clip region of path, whose rule
// markers end the parts that are intersected.
void ClipFill(pellix::gdi::DeviceContext& dc, const PathElement* path, int count, ClipFillMode mode, int rule);

// The driver's own dashing of path with the current dash pattern, dash
// lengths scaled by scale (device units per user unit), drawn with the pen
// selected in dc.
// Device pixels per logical unit along x and y, the larger.
double PixelsPerUnit(const pellix::gdi::DeviceContext& dc);

void OwnDashing(pellix::gdi::DeviceContext& dc, const PathElement* path, int count, float scale);

// Messages under the prefix of each painting body.
void StrokeWarning(const char* text, const char* suffix = nullptr);
void ClipFillWarning(const char* text, const char* suffix = nullptr);

}  // namespace win32_driver
