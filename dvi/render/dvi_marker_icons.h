// The markers a DVI page asks for on the preview, drawn by the output
// driver current in the graphics state (its SetIcon procedure), from the
// program's icon resources.
#pragma once

// The draw target's marker procedure: the icon at the page's point (x, y)
// (user space of the page), its image moved (dx, dy) pixels left and up.
// The page's own drawing is not touched: neither the current point nor
// anything else of the graphics state changes.
void DVI_PS_Marker(void* context, const char* icon, double x, double y, int dx, int dy);
