#include "dvi/display_markers.h"

#include <cmath>

#include "dvi/display_list.h"
#include "dvi/dvi_page.h"
#include "dvi/stop_points.h"

namespace {

// The icon's image is moved this far left and up from the marked point.
// An icon is 32 pixels square; what it shows lies where the marker's item
// expects it: around the point for a source special, above and right of
// it for an anchor.
constexpr int ICON_DX = 10, ICON_DY = 21;

bool records_markers(const DVI_PageState* s)
{
    return s->stops && s->scan == DVI_SCAN_RENDER
        && static_cast<int>(s->stops->display.size()) < DISPLAY_LIST_LIMIT;
}

int pixel(double device) { return static_cast<int>(std::lround(device)); }

void draw_icon(DVI_PageState* s, const char* icon, double x, double y)
{
    if (s->target && s->target->marker)
        s->target->marker(s->target->context, icon, x, y, ICON_DX, ICON_DY);
}

}  // namespace

void Mark_Source_Special(DVI_PageState* s, int64_t offset, const std::string& text, double x, double y)
{
    if (!Preview_Anchor_Look.source_markers || !records_markers(s))
        return;
    draw_icon(s, SOURCE_MARKER_ICON, x, y);
    DisplayItem item;
    item.kind = DISPLAY_SOURCE;
    item.offset = static_cast<uint32_t>(offset);
    item.x0 = pixel(x) - 10;
    item.y0 = pixel(y) - 10;
    item.x1 = pixel(x) + 11;
    item.y1 = pixel(y) + 11;
    item.text = text;
    Add_Display_Item(&s->stops->display, item);
}

void Mark_Empty_Anchor(DVI_PageState* s)
{
    if (!Preview_Anchor_Look.anchor_markers || !records_markers(s))
        return;
    const DVI_AnchorState& a = s->anchor;
    draw_icon(s, a.kind == DVI_AnchorKind::Name ? LABEL_MARKER_ICON : LINK_MARKER_ICON, a.x, a.y);
    DisplayItem item;
    item.kind = static_cast<int>(a.kind);
    item.offset = static_cast<uint32_t>(a.offset);
    item.x0 = pixel(a.x) - 4;
    item.y0 = pixel(a.y) - 17;
    item.x1 = pixel(a.x) + 15;
    item.y1 = pixel(a.y) + 5;
    item.text = a.text;
    item.colour = a.link_color;
    Add_Display_Item(&s->stops->display, item);
}
