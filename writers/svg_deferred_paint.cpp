// Paths kept back while an SVG text element is open, written after it.
#include "writers/svg_deferred_paint.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/gstate.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_pen.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"

namespace {

// Shapes closer than this (in points, a pixel at the size a page is shown
// at first) may share a pixel.
constexpr float APART = 1.0f;

struct WaitingPaint {
    SVGBox box;
    std::string bytes;
};
std::vector<WaitingPaint> waiting;

// The writer's output primitives write to streams; this one collects into
// a string through the buffer's flush.
int collect(PSStream* s) {
    auto* into = static_cast<std::string*>(s->private_data);
    const auto n = static_cast<size_t>(s->cur - s->start);
    into->append(reinterpret_cast<const char*>(s->start), n);
    s->position_base += static_cast<int32_t>(n);
    s->cur = s->start;
    return 0;
}

}  // namespace

bool SVGWrite_PaintMayWait() {
    const PDFWriteState& w = PDFWrite;
    return w.format == PDFWRITE_SVG && PDFWrite_Text.object_open && !w.link_open && !w.link_tag[0];
}

SVGBox SVGWrite_PaintBox(const PathElement* e, int n, bool stroking, const PDFWritePen& pen) {
    SVGBox box{1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < n; ++i) {
        if (e[i].kind > PATH_CURVE_END) continue;
        // A curve lies within its points' hull.
        const float x = PDFWrite_X(e[i].x), y = PDFWrite_Y(e[i].y);
        // Coordinates beyond any number are written as 0: such a path may
        // paint anywhere.
        if (!std::isfinite(x) || !std::isfinite(y)) return {-1e30f, -1e30f, 1e30f, 1e30f};
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    if (stroking) {
        const GState& g = PS_GState;
        // The pen's matrix stretches the line by at most its rows' sums.
        const float stretch = pen.used ? std::max(std::fabs(pen.m.a) + std::fabs(pen.m.c),
                                                  std::fabs(pen.m.b) + std::fabs(pen.m.d))
                                       : 1.0f;
        const float half = std::fabs(g.line_width) * pen.scale * 0.072f * stretch / 2;
        // A miter reaches out by the limit times the half width, a square
        // cap by the half width times the square root of 2.
        const float reach = half * std::max(g.miter_limit, 1.5f);
        box = {box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
    }
    return box;
}

void SVGWrite_DeferPaint(const SVGBox& box, const std::function<void(PSStream*)>& paint) {
    WaitingPaint item{box, {}};
    unsigned char buffer[256];
    PSStream s{};
    s.level = 0;
    s.start = s.cur = buffer;
    s.end = buffer + sizeof buffer;
    s.flush = collect;
    s.private_data = &item.bytes;
    // The content stream's last line end stays its own.
    const int32_t line_end = PDFWrite.last_line_end;
    paint(&s);
    collect(&s);
    PDFWrite.last_line_end = line_end;
    waiting.push_back(std::move(item));
}

bool SVGWrite_PaintWaitsNear(const SVGBox& b) {
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1))
        return !waiting.empty();
    return std::any_of(waiting.begin(), waiting.end(), [&](const WaitingPaint& p) {
        return p.box.x0 - APART < b.x1 && b.x0 < p.box.x1 + APART && p.box.y0 - APART < b.y1 &&
               b.y0 < p.box.y1 + APART;
    });
}

bool SVGWrite_PaintWaiting() { return !waiting.empty(); }

void SVGWrite_WriteWaitingPaint(PSStream* s) {
    for (const WaitingPaint& p : waiting)
        for (char c : p.bytes) PDFWrite_PutByte(s, static_cast<unsigned char>(c));
    waiting.clear();
}

void SVGWrite_ForgetWaitingPaint() { waiting.clear(); }
