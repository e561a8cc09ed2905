// The navigation bar of SVG pages: four buttons linked to the first,
// previous, next and last page, on a bar in a corner of the page.
#include <cstdio>

#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

// Settings that SVGWrite_FinishPage and the drawing below read. In flags, 1 places the bar from
// the right edge, 2 from the bottom edge, and 4 has it drawn when a page is finished.
SVGNavBarProps SVGWrite_NavBarProps;

namespace {

const char nav_filter[] =
    "  <filter id=\"NBFilter\">\n\t<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"1\" result=\"blur\"/>\n"
    "\t<feOffset in=\"blur\" dx=\"3\" dy=\"3\" result=\"offsetBlur\"/>\n"
    "\t<feSpecularLighting in=\"blur\" surfaceScale=\"3\" specularConstant=\"1\"\n"
    "               specularExponent=\"10\" lighting-color=\"white\"\n"
    "                     result=\"specOut\">\n\t<fePointLight x=\"-5000\" y=\"-10000\" z=\"2000\"/>\n"
    "\t</feSpecularLighting>\n"
    "\t<feComposite in=\"specOut\" in2=\"SourceAlpha\" operator=\"in\" result=\"specOut\"/>\n"
    "\t<feComposite in=\"SourceGraphic\" in2=\"specOut\" operator=\"arithmetic\"\n"
    "                 k1=\"0\" k2=\"1\" k3=\"1\" k4=\"0\" result=\"litPaint\"/>\n"
    "\t<feMerge>\n\t\t<feMergeNode in=\"offsetBlur\"/>\n\t\t<feMergeNode in=\"litPaint\"/>\n\t</feMerge>\n"
    "  </filter>\n";

// Positions and path data are in the bar's own units, 112 wide and 30 high; SVGWrite_NavButton
// scales them to the height that is set.
struct Button {
    const char* command;
    int x, y;
    const char* path;
};

const Button buttons[] = {
    {"menu:FirstPage", 10, 5, "M0,0L-3,0L-3,20L0,20Z M0,10L15,0L15,20Z"},
    {"menu:PrevPage", 34, 5, "M0,10L15,0L15,20Z"},
    {"menu:NextPage", 61, 5, "M0,0L15,10L0,20Z"},
    {"menu:LastPage", 85, 5, "M0,0L15,10L0,20Z M15,0L18,0L18,20L15,20Z"},
};

}  // namespace

// Places a path given in bar units on the page. With height 15 the scale is 0.5, so x 34 becomes
// 17; an x_offset of 10 puts it at 27 from the left, or on a page 600 wide with flag 1 at 600 - 56
// - 10 + 17 = 551.
void SVGWrite_NavButton(int x, int y, const char* path_data, int colour, bool with_filter) {
    PDFWriteState& w = PDFWrite;
    const SVGNavBarProps& p = SVGWrite_NavBarProps;
    const float s = static_cast<float>(p.height) / 30;
    // The link has to begin before the path is written, or the button would lie outside it. It
    // also comes before link_open is read below.
    SVGWrite_OpenPendingLink();
    int X = static_cast<int>(static_cast<float>(x) * s);
    int Y = static_cast<int>(static_cast<float>(y) * s);
    X = p.flags & 1 ? static_cast<int>(PDFWrite_PageWidth() - 112 * s - static_cast<float>(p.x_offset) + static_cast<float>(X))
                    : X + p.x_offset;
    Y = p.flags & 2 ? static_cast<int>(PDFWrite_PageHeight() - 30 * s - static_cast<float>(p.y_offset) + static_cast<float>(Y))
                    : Y + p.y_offset;
    PSStream* out = w.content_stream;
    // Room enough for the longest case: 36 characters of fixed text and colour, two numbers of
    // eleven characters and two signs make 60, and the mask keeps the colour to six digits.
    char text[64];
    PDFWrite_PutString(out, "<path ");
    if (w.link_open || with_filter) PDFWrite_PutString(out, "filter=\"url(#NBFilter)\" ");
    std::snprintf(text, sizeof text, "fill=\"#%06X\" transform=\"translate(%d,%d)", colour & 0xFFFFFF, X, Y);
    PDFWrite_PutString(out, text);
    if (s != 1) {
        PDFWrite_PutString(out, " scale(");
        PDFWrite_PutReal(out, s);
        PDFWrite_PutString(out, ")");
    }
    PDFWrite_PutString(out, "\" d=\"");
    PDFWrite_PutString(out, path_data);
    PDFWrite_PutString(out, "\"/>\n");
}

void SVGWrite_NavBar() {
    const SVGNavBarProps& p = SVGWrite_NavBarProps;
    PDFWrite_PutString(PDFWrite.object_stream, nav_filter);
    // The bar goes first so that the buttons are painted on top of it. It lies in no link, so it
    // asks for the filter itself, while the buttons leave that to link_open.
    SVGWrite_NavButton(0, 0, "M0,0L112,0L112,30L0,30Z", p.bar_colour, true);
    for (const Button& b : buttons) {
        SVGWrite_BeginLink(b.command);
        SVGWrite_NavButton(b.x, b.y, b.path, p.button_colour, false);
        SVGWrite_EndLink();
    }
}

// Clears what belongs to a single page: link, open groups and frames. The frame numbering starts
// again too, and a frame lasts 0.1 seconds until a Dur parameter says otherwise.
void SVGWrite_ResetPage() {
    PDFWriteState& w = PDFWrite;
    w.link_tag[0] = 0;
    w.link_open = false;
    w.svg_groups = 0;
    w.frames = SVGFrameTable{};
    w.frames.duration = 0.1f;
}

// Ends what the page left open. Groups are closed through SVGWrite_Special, which lowers
// svg_groups by one each time and so ends the loop. The bar comes last, outside those groups, so
// their transforms do not move it and it lies above the page's drawing.
void SVGWrite_FinishPage() {
    PDFWriteState& w = PDFWrite;
    SVGWrite_CloseLink();
    while (w.svg_groups > 0) SVGWrite_Special("</g>");
    if (SVGWrite_NavBarProps.flags & 4) SVGWrite_NavBar();
}
