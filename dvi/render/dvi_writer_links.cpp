#include "dvi/render/dvi_writer_links.h"

#include <algorithm>
#include <cmath>

#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

namespace {

DVI_SavedLinkSink saved_link_sink = nullptr;

bool writing() { return PDFWrite.next_object != 0; }
bool writing_svg() { return writing() && PDFWrite.format == PDFWRITE_SVG; }

// The page's pixels (the page interpreter's device units, the user space
// the page is drawn in) to the writer's device units.
void to_device(double x, double y, float* dx, float* dy) {
    *dx = static_cast<float>(x);
    *dy = static_cast<float>(y);
    Matrix_Transform(&PS_GState.CTM, dx, dy);
}

// The rectangles in the pixels of the device drawn on.
void save_links(const DVI_Anchor& anchor, const DVI_Rect* rects, int count) {
    DeviceDriver* driver = PS_GState.driver;
    if (!driver || !driver->LPtoDP) return;
    for (int i = 0; i < count; ++i) {
        float x0, y0, x1, y1;
        to_device(rects[i].x0, rects[i].y0, &x0, &y0);
        to_device(rects[i].x1, rects[i].y1, &x1, &y1);
        int corners[2][2] = {{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0))},
                             {static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1))}};
        if (!driver->LPtoDP(corners, 2)) continue;
        saved_link_sink(anchor, std::min(corners[0][0], corners[1][0]), std::min(corners[0][1], corners[1][1]),
                        std::max(corners[0][0], corners[1][0]), std::max(corners[0][1], corners[1][1]));
    }
}

}  // namespace

void DVI_Writer_SetLinkSink(DVI_SavedLinkSink sink) { saved_link_sink = sink; }

void DVI_Writer_AnchorOpen(void*, const DVI_Anchor& anchor) {
    if (anchor.kind == DVI_AnchorKind::Href && writing_svg()) SVGWrite_BeginLink(anchor.target);
}

void DVI_Writer_AnchorClose(void*, const DVI_Anchor& anchor, const DVI_Rect* rects, int count) {
    if (saved_link_sink && anchor.kind == DVI_AnchorKind::Href) save_links(anchor, rects, count);
    if (!writing()) return;
    if (anchor.kind == DVI_AnchorKind::Name) {
        float x, y;
        to_device(anchor.x, anchor.y, &x, &y);
        // Device y grows upward from the top edge; destinations count down.
        PDFWrite_Destination(anchor.target, PDFWrite.current_page, -y);
        return;
    }
    if (anchor.kind != DVI_AnchorKind::Href) return;
    if (PDFWrite.format == PDFWRITE_SVG) {
        SVGWrite_EndLink();
        return;
    }
    for (int i = 0; i < count; ++i) {
        float x0, y0, x1, y1;
        to_device(rects[i].x0, rects[i].y0, &x0, &y0);
        to_device(rects[i].x1, rects[i].y1, &x1, &y1);
        PDFWrite_AddLink(static_cast<int>(std::lround(std::min(x0, x1))), static_cast<int>(std::lround(std::min(y0, y1))),
                         static_cast<int>(std::lround(std::max(x0, x1))), static_cast<int>(std::lround(std::max(y0, y1))),
                         anchor.target, "/Border[0 0 0]");
    }
}

void DVI_Writer_Svg(void*, const char* text) {
    if (writing_svg()) SVGWrite_Special(text);
}
