#include "dvi/render/dvi_writer_links.h"

#include <algorithm>
#include <cmath>

#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

namespace {

bool writing() { return PDFWrite.next_object != 0; }
bool writing_svg() { return writing() && PDFWrite.format == PDFWRITE_SVG; }

// The page's pixels (the page interpreter's device units, the user space
// the page is drawn in) to the writer's device units.
void to_device(double x, double y, float* dx, float* dy) {
    *dx = static_cast<float>(x);
    *dy = static_cast<float>(y);
    Matrix_Transform(&PS_GState.CTM, dx, dy);
}

}  // namespace

void DVI_Writer_AnchorOpen(void*, const DVI_Anchor& anchor) {
    if (anchor.kind == DVI_AnchorKind::Href && writing_svg()) SVGWrite_BeginLink(anchor.target);
}

void DVI_Writer_AnchorClose(void*, const DVI_Anchor& anchor, const DVI_Rect* rects, int count) {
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
