// The canvas the renderers draw a page on (psrender, dvirender), made
// when the tool starts and again when a page asks for paper of its own.
#pragma once

#include <memory>

#include "graphics/drivers/gdi/device_context.h"

// A blank canvas of pixels_wide × pixels_high at dpi for a page of width ×
// height points whose lower-left corner is (llx, lly) of user space, made
// the page that is drawn on: the driver's page and device, the graphics
// family's page size and the page set-up's default matrix (.pagedefault in
// userdict; the page's PostScript sees device space in its pixels).
// Nothing when the canvas cannot be made; the page before stays then.
std::unique_ptr<pellix::gdi::DeviceContext> Render_NewCanvas(double width, double height, int pixels_wide,
                                                             int pixels_high, double dpi, bool antialias,
                                                             double llx = 0, double lly = 0);
