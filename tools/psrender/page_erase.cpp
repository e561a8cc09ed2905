/*
 * Resets clip and matrix inside a cairo save and restore, so the paint reaches everywhere and the
 * caller's state returns.
 */
#include "tools/psrender/page_erase.h"

#include <cairo.h>

void Render_ErasePage(pellix::gdi::DeviceContext* canvas) {
    if (!canvas) return;
    cairo_t* cr = canvas->cairo();
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    canvas->clip_changed();
}
