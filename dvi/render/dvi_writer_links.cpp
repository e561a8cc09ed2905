/*
 * Turns the anchors of a DVI page into saved link rectangles, PDF links and destinations, or SVG
 * links, and passes SVG specials on. Coordinates go through the CTM in force at the call, so an
 * anchor must be closed while the page's matrix still stands. An SVG link is opened before its
 * content and ended after it, whereas PDF links are added at the close, when their rectangles are
 * known.
 */
#include "dvi/render/dvi_writer_links.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dvi/render/dvi_link_border.h"
#include "dvi/render/dvi_ps_target.h"
#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

namespace {

// Null while nobody collects links; save_links calls it unchecked, so its caller tests it first.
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
        // LPtoDP converts whole-number points in place, so the corners are rounded first. It may
        // flip an axis, which is why the minimum and maximum are taken only afterwards.
        int corners[2][2] = {{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0))},
                             {static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1))}};
        if (!driver->LPtoDP(corners, 2)) continue;
        saved_link_sink(anchor, std::min(corners[0][0], corners[1][0]), std::min(corners[0][1], corners[1][1]),
                        std::max(corners[0][0], corners[1][0]), std::max(corners[0][1], corners[1][1]));
    }
}

// The border entries of an exported link: only a link whose anchor has
// "pdf" keys is framed, and only their checked border and colour reach
// the file.
std::string border_entries(const DVI_PSTargetOptions* options, const DVI_Anchor& anchor) {
    // Written out because a PDF link without a Border entry gets a border one unit wide by
    // default.
    const std::string none = "/Border[0 0 0]";
    if (!*anchor.pdf_keys || !options) return none;
    DVI_LinkBorder border;
    if (options->links_coloured) {
        border.width = 1;
        border.coloured = true;
        // Red is the high byte: 0x3366CC gives 51, 102 and 204, hence 0.2, 0.4 and 0.8.
        for (int k = 0; k < 3; ++k) border.rgb[k] = (options->link_rgb >> (16 - 8 * k) & 0xFF) / 255.0;
        return DVI_Link_Border_Entries(border);
    }
    if (!options->pdf_borders || !DVI_Check_Link_Border(anchor.pdf_keys, &border)) return none;
    return DVI_Link_Border_Entries(border);
}

}  // namespace

void DVI_Writer_SetLinkSink(DVI_SavedLinkSink sink) { saved_link_sink = sink; }

void DVI_Writer_AnchorOpen(void*, const DVI_Anchor& anchor) {
    if (anchor.kind == DVI_AnchorKind::Href && writing_svg()) SVGWrite_BeginLink(anchor.target);
}

void DVI_Writer_AnchorClose(void* context, const DVI_Anchor& anchor, const DVI_Rect* rects, int count) {
    // Comes before the writing test, so links are collected even when no file is being written.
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
        // Ends the link opened by DVI_Writer_AnchorOpen, even when there are no rectangles.
        SVGWrite_EndLink();
        return;
    }
    const std::string border = border_entries(static_cast<const DVI_PSTargetOptions*>(context), anchor);
    // A link in several pieces becomes one PDF link per rectangle, all with the same target and
    // border.
    for (int i = 0; i < count; ++i) {
        float x0, y0, x1, y1;
        to_device(rects[i].x0, rects[i].y0, &x0, &y0);
        to_device(rects[i].x1, rects[i].y1, &x1, &y1);
        PDFWrite_AddLink(static_cast<int>(std::lround(std::min(x0, x1))), static_cast<int>(std::lround(std::min(y0, y1))),
                         static_cast<int>(std::lround(std::max(x0, x1))), static_cast<int>(std::lround(std::max(y0, y1))),
                         anchor.target, border.c_str());
    }
}

void DVI_Writer_Svg(void*, const char* text) {
    // With any other output the text is dropped.
    if (writing_svg()) SVGWrite_Special(text);
}
