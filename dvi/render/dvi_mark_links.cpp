/*
 * Turns pdfmarks and active rectangles into items of the display list being recorded. The scope
 * object installs two takers as global observers; each looks up the recording list when it is
 * called and does nothing without one. Positions are brought to pixels of the current device, and
 * the page corner's pixels are then subtracted, so that an item's box counts from the page and not
 * from the device's surface.
 */
#include "dvi/render/dvi_mark_links.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "dvi/display_list.h"
#include "dvi/stop_points.h"
#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "graphics/ops_device.h"
#include "graphics/writer_link.h"
#include "writers/pdfwrite_pdfmark.h"

namespace {

// A user-space point in pixels of the device drawn on; false when the
// device cannot say.
bool to_pixels(double x, double y, int pixel[2]) {
    DeviceDriver* driver = PS_GState.driver;
    if (!driver || !driver->LPtoDP) return false;
    // User space goes through the CTM to device space and is rounded, because LPtoDP converts
    // integer points, in place. The caller's pixel is written only on success.
    float dx = static_cast<float>(x), dy = static_cast<float>(y);
    Matrix_Transform(&PS_GState.CTM, &dx, &dy);
    int point[1][2] = {{static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy))}};
    if (!driver->LPtoDP(point, 1)) return false;
    pixel[0] = point[0][0];
    pixel[1] = point[0][1];
    return true;
}

// The page's corner (the device origin) in pixels of the device drawn
// on: where page pixels start.
bool page_corner(int corner[2]) {
    DeviceDriver* driver = PS_GState.driver;
    int origin[1][2] = {{0, 0}};
    if (!driver || !driver->LPtoDP || !driver->LPtoDP(origin, 1)) return false;
    corner[0] = origin[0][0];
    corner[1] = origin[0][1];
    return true;
}

// The two points may be any opposite corners: a (300, 500) and b (120, 540) with the page corner
// at (20, 40) give x 100 to 280 and y 460 to 500.
void add_item(StopPointList* list, int kind, const int a[2], const int b[2], const int corner[2], std::string text) {
    DisplayItem item;
    item.kind = kind;
    item.x0 = std::min(a[0], b[0]) - corner[0];
    item.x1 = std::max(a[0], b[0]) - corner[0];
    item.y0 = std::min(a[1], b[1]) - corner[1];
    item.y1 = std::max(a[1], b[1]) - corner[1];
    item.text = std::move(text);
    if (kind == DISPLAY_HREF)
        item.colour = Preview_Anchor_Look.link_color;
    Add_Display_Item(&list->display, item);
}

// The corners are two x, y pairs taken as pixels already, so only the page corner is subtracted.
void take_active_rectangle(const int corners[4]) {
    StopPointList* list = Stop_Recording_List();
    int corner[2];
    if (list && page_corner(corner)) add_item(list, DISPLAY_ACTIVE, corners, corners + 2, corner, "");
}

// A destination is a label at the current point (where the special that
// made it stands).
void take_destination(StopPointList* list, const PSObject* pairs, int count) {
    std::string text = Display_Name_Text(PDFMark_DestinationName(pairs, count));
    DeviceDriver* driver = PS_GState.driver;
    // The graphics state's point goes to LPtoDP without the CTM, unlike the rectangle of a link in
    // to_pixels. It then serves as both corners, which makes a box of no size.
    int point[1][2] = {{static_cast<int>(std::lround(PS_GState.point[0])),
                        static_cast<int>(std::lround(PS_GState.point[1]))}};
    int corner[2];
    if (text.empty() || !driver || !driver->LPtoDP || !driver->LPtoDP(point, 1) || !page_corner(corner)) return;
    add_item(list, DISPLAY_NAME, point[0], point[0], corner, std::move(text));
}

void take_mark(const char* kind, const PSObject* pairs, int count) {
    StopPointList* list = Stop_Recording_List();
    if (!list || !kind) return;
    if (std::strcmp(kind, "DEST") == 0) take_destination(list, pairs, count);
    // A DEST mark, already taken above, leaves here as well; only ANN goes on to the link.
    if (std::strcmp(kind, "ANN") != 0) return;
    std::string target;
    double r[4];
    if (!PDFMark_PreviewLink(pairs, count, &target, r)) return;
    int corner[2], a[2], b[2];
    if (!to_pixels(r[0], r[1], a) || !to_pixels(r[2], r[3], b) || !page_corner(corner)) return;
    std::string text = Display_Link_Text(target);
    // A target that gives no link text adds no item.
    if (!text.empty()) add_item(list, DISPLAY_HREF, a, b, corner, std::move(text));
}

}  // namespace

// The takers in place are saved before the body replaces them, so scopes can nest.
DVI_MarkLinkScope::DVI_MarkLinkScope()
    : previous_(Graphics_MarkObserver), previous_active_(ActiveRectangles_Sink()) {
    Graphics_MarkObserver = take_mark;
    ActiveRectangles_SetSink(take_active_rectangle);
}

// Nested scopes must end in the reverse of the order they began, or an inner scope's saved taker
// would be put back after the outer one has ended.
DVI_MarkLinkScope::~DVI_MarkLinkScope() {
    Graphics_MarkObserver = previous_;
    ActiveRectangles_SetSink(previous_active_);
}
