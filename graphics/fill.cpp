// The fill body shared by fill, eofill and every later caller that fills
// the current path.
#include "graphics/bbox_tracker.h"
#include "graphics/gstate.h"
#include "graphics/pattern_fill.h"

int32_t PS_fill(int rule) {
    GState& g = PS_GState;
    if (g.path.count == 0) return 0;
    // A clip box without width or height leaves nothing to paint, so neither the bounding box nor
    // the driver sees the path.
    if (g.clip.count > 0 && (g.clip_box[2] <= g.clip_box[0] || g.clip_box[3] <= g.clip_box[1])) return 0;
    float box[4];
    if (BBox_AnyActive() && Path_BBox(g.path.elements, g.path.count, nullptr, box)) {
        // Two opposite corners are enough to grow the tracked box, and this comes before the
        // pattern branch so pattern fills count too.
        BBox_AddPoint(box[0], box[1]);
        BBox_AddPoint(box[2], box[3]);
    }
    if (g.color_space.family[0] == CS_PATTERN && PS_typeof(g.color_space.pattern) == PS_DICT) {
        bool plain = false;
        const int32_t result = Pattern_Fill(g.color_space.pattern, rule, &plain);
        // When plain is set, the ordinary driver fill below takes over.
        if (!plain) return result;
    }
    if (g.driver && g.driver->Fill) g.driver->Fill(g.path.elements, g.path.count, rule);
    return 0;
}
