// The blank page of the renderers that draw on a canvas (psrender,
// dvirender), apart from what the exports share with them, which draw on
// none and link no drawing library.
#pragma once

#include "graphics/drivers/gdi/device_context.h"

// Paints the whole canvas white, whatever clip and matrix are set.
void Render_ErasePage(pellix::gdi::DeviceContext* canvas);
