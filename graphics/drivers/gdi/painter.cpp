#include "graphics/drivers/gdi/painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "graphics/drivers/gdi/any_part_fill.h"
#include "graphics/drivers/gdi/any_part_stroke.h"
#include "graphics/drivers/gdi/dash_walk.h"
#include "graphics/drivers/gdi/thin_stroke.h"

namespace pellix::gdi {

PointF logical_to_device(const DC& dc, double x, double y) {
    return clamp_device(xform_apply(mapping_logical_to_device(dc.state.mapping), {x, y}));
}

DeviceBox box_around(const DevicePath& path, double margin) {
    DeviceBox box{kDeviceLimit, kDeviceLimit, -kDeviceLimit, -kDeviceLimit};
    for (const PathElement& e : path.elements) {
        int points = e.op == PathOp::curve ? 3 : e.op == PathOp::close ? 0 : 1;
        for (int i = 0; i < points; ++i) {
            box.x0 = std::min(box.x0, e.p[i].x);
            box.y0 = std::min(box.y0, e.p[i].y);
            box.x1 = std::max(box.x1, e.p[i].x);
            box.y1 = std::max(box.y1, e.p[i].y);
        }
    }
    return {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
}

DeviceBox box_around(const PointF* points, int count, double margin) {
    DevicePath path;
    for (int i = 0; i < count; ++i) path.elements.push_back({PathOp::line, {points[i]}});
    return box_around(path, margin);
}

PaintScope::PaintScope(DC& dc, const DeviceBox& reach) : dc_(dc), cr_(dc.cairo()) {
    dc.note_reach(reach.x0, reach.y0, reach.x1, reach.y1);
    dc.sync_clip();
    cairo_save(cr_);
    cairo_new_path(cr_);
    dc.use_device_space();
    cairo_set_antialias(cr_, dc.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (!dc.clip_mask()) return;
    const cairo_rectangle_int_t& m = dc.clip_mask_box();
    double x0 = std::max<double>(m.x, std::floor(reach.x0));
    double y0 = std::max<double>(m.y, std::floor(reach.y0));
    double x1 = std::min<double>(m.x + m.width, std::ceil(reach.x1));
    double y1 = std::min<double>(m.y + m.height, std::ceil(reach.y1));
    if (!(x1 > x0 && y1 > y0)) {
        nothing_ = true;
        return;
    }
    cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr_);
    cairo_push_group(cr_);
    grouped_ = true;
}

PaintScope::~PaintScope() {
    cairo_new_path(cr_);
    if (grouped_) {
        cairo_pop_group_to_source(cr_);
        dc_.use_device_space();
        const cairo_rectangle_int_t& m = dc_.clip_mask_box();
        cairo_mask_surface(cr_, dc_.clip_mask(), m.x, m.y);
    }
    cairo_restore(cr_);
}

namespace {

// Widest pen, in device pixels, that reaches cairo.
constexpr double kMaxPenWidth = 65536;
// A dash pattern that would cut a stroke into more pieces than this is
// drawn solid: at that density it looks solid anyway, and cairo would
// otherwise spend minutes on a hostile pattern.
constexpr double kMaxDashPieces = 1e6;

struct Linear {
    double a, b, c, d;  // row-vector map: x' = x·a + y·c, y' = x·b + y·d
};

double largest_stretch(const Linear& m) {
    // Largest singular value of the 2 x 2 map.
    double p = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    double det = m.a * m.d - m.b * m.c;
    double q = std::sqrt(std::max(0.0, p * p / 4 - det * det));
    return std::sqrt(std::max(0.0, p / 2 + q));
}

double smallest_stretch(const Linear& m) {
    double big = largest_stretch(m);
    double det = std::fabs(m.a * m.d - m.b * m.c);
    return big > 0 ? det / big : 0;
}

// The map that shapes a geometric pen: the whole logical-to-device map
// under GM_ADVANCED (an elliptic pen when it is not conformal); a circle of
// the page scale in GM_COMPATIBLE.
Linear pen_shape(const DC& dc) {
    const Mapping& m = dc.state.mapping;
    if (m.graphics_mode == GM_ADVANCED) {
        XForm full = mapping_logical_to_device(m);
        return {full.eM11, full.eM12, full.eM21, full.eM22};
    }
    XForm page = mapping_page_transform(m);
    double s = std::sqrt(std::fabs(page.eM11 * page.eM22));
    return {s, 0, 0, s};
}

double path_length(const DevicePath& path) {
    double total = 0;
    for (const auto& figure : device_path_flatten(path, 1.0).figures)
        for (std::size_t i = 1; i < figure.size(); ++i)
            total += std::hypot(figure[i].x - figure[i - 1].x, figure[i].y - figure[i - 1].y);
    return total;
}

cairo_line_cap_t cairo_cap(unsigned cap) {
    switch (cap) {
    case PS_ENDCAP_FLAT: return CAIRO_LINE_CAP_BUTT;
    case PS_ENDCAP_SQUARE: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_ROUND;
    }
}

cairo_line_join_t cairo_join(unsigned join) {
    switch (join) {
    case PS_JOIN_MITER: return CAIRO_LINE_JOIN_MITER;
    case PS_JOIN_BEVEL: return CAIRO_LINE_JOIN_BEVEL;
    default: return CAIRO_LINE_JOIN_ROUND;
    }
}

// The pen's dash pattern with its lengths multiplied by `scale` (the user
// unit of the stroke in pen units), or none when the stroke is drawn
// solid; `shortest_unit` is the shortest device length of one pen unit.
std::optional<DashPattern> dash_pattern(const DevicePath& path, const Pen& pen, double scale, double shortest_unit) {
    if (pen.dashes.empty()) return std::nullopt;
    double period = 0;
    for (double d : pen.dashes) period += d;
    if (pen.dashes.size() % 2) period *= 2;  // an odd pattern repeats with on and off swapped
    double period_device = period * shortest_unit;
    if (!(period_device > 0) || path_length(path) / period_device > kMaxDashPieces) return std::nullopt;
    double offset = std::fmod(pen.dash_offset, period);
    if (offset < 0) offset += period;
    DashPattern pattern;
    for (double d : pen.dashes) pattern.lengths.push_back(d * scale);
    pattern.offset = offset * scale;
    return pattern;
}

void set_dashes(cairo_t* cr, const std::optional<DashPattern>& pattern) {
    if (!pattern) return;
    cairo_set_dash(cr, pattern->lengths.data(), static_cast<int>(pattern->lengths.size()), pattern->offset);
}

// cairo cuts dashes on the path's fixed-point coordinates, a 256th of a
// pixel apart, and on the path as stroke adjustment moved it: a dotted
// line a whole number of periods long may come out a hair short of its
// last dot, which PostScript devices draw. The pattern is walked here on
// the path as given (`measured`), and each dot it puts at a figure's end
// is stroked again at the end of the path drawn, solid and a hair long in
// the figure's last direction, so that square caps turn with the line.
// cr's user space is device space followed by `to_pen` (the pen shape the
// dashes are measured in).
void stroke_end_dots(cairo_t* cr, const DevicePath& measured, const DevicePath& drawn, const Pen& pen,
                     const DashPattern& pattern, const cairo_matrix_t& to_pen) {
    if (pen.end_cap == PS_ENDCAP_FLAT) return;
    cairo_matrix_t from_device = to_pen;
    if (cairo_matrix_invert(&from_device) != CAIRO_STATUS_SUCCESS) return;
    constexpr double kDotLength = 1.0 / 64;  // long enough for cairo's fixed point to keep its direction
    // Curves flattened as finely as cairo flattens them.
    const FlatPolygon walked = dash_polylines(measured, 0.1), ends = dash_polylines(drawn, 0.1);
    auto to_pen_space = [&](std::vector<PointF> figure) {
        for (PointF& p : figure) cairo_matrix_transform_point(&from_device, &p.x, &p.y);
        return figure;
    };
    bool any = false;
    for (std::size_t f = 0; f < walked.figures.size() && f < ends.figures.size(); ++f) {
        if (!dash_ends_on_dot(to_pen_space(walked.figures[f]), pattern)) continue;
        const std::vector<PointF> figure = to_pen_space(ends.figures[f]);
        const PointF end = figure.back();
        for (std::size_t j = figure.size() - 1; j > 0; --j) {
            const double dx = end.x - figure[j - 1].x, dy = end.y - figure[j - 1].y;
            const double len = std::hypot(dx, dy);
            if (len <= kDashHair) continue;
            cairo_move_to(cr, end.x - dx / len * kDotLength, end.y - dy / len * kDotLength);
            cairo_line_to(cr, end.x, end.y);
            any = true;
            break;
        }
    }
    if (!any) return;
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);
}

// A one-pixel line through the integer point (x, y) lights pixel (x, y),
// whose centre cairo sees at (x + 0.5, y + 0.5). Wider pens keep the
// geometry as it is: device pixel (x, y) is the square [x, x+1) x [y, y+1),
// as for fills and for PostScript devices.
void add_one_pixel_path(const DC& dc, cairo_t* cr, const DevicePath& path) {
    dc.use_device_space();
    cairo_translate(cr, 0.5, 0.5);
    device_path_to_cairo(path, cr);
}

// The dashes of a cosmetic pen are device units; those of a geometric pen
// are logical units, so a geometric pen thinner than a pixel still dashes
// at the length the same pen would dash when wide (`stretch`, the device
// length of one logical unit).
void stroke_one_pixel(const DC& dc, cairo_t* cr, const DevicePath& path, const Pen& pen, double stretch,
                      double shortest_unit) {
    add_one_pixel_path(dc, cr, path);
    dc.use_device_space();
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    set_dashes(cr, dash_pattern(path, pen, stretch, shortest_unit));
    cairo_stroke(cr);
}

// The geometric pen's stroke of path on cr, whose user space is device
// space; `measured` is the path before stroke adjustment moved it.
void stroke_geometric(cairo_t* cr, const DevicePath& path, const DevicePath& measured, const Pen& pen,
                      const Linear& shape, double width, double miter_limit) {
    device_path_to_cairo(path, cr);
    // cairo is handed the pen shape scaled to a largest stretch of 1 and the
    // width and dashes grown to match: its stroke-extent estimate takes any
    // matrix of determinant 1 for a unit-scale one (wrong for [2 0 0 0.5]),
    // and after the scaling only a rotation has determinant 1.
    double norm = largest_stretch(shape);
    double shortest = smallest_stretch(shape);
    cairo_matrix_t m;
    cairo_matrix_init(&m, shape.a / norm, shape.b / norm, shape.c / norm, shape.d / norm, 0, 0);
    cairo_transform(cr, &m);
    cairo_set_line_width(cr, width * norm);
    cairo_set_line_cap(cr, cairo_cap(pen.end_cap));
    cairo_set_line_join(cr, cairo_join(pen.join));
    cairo_set_miter_limit(cr, miter_limit);
    const std::optional<DashPattern> pattern = dash_pattern(path, pen, norm, shortest);
    set_dashes(cr, pattern);
    cairo_stroke(cr);
    if (pattern) stroke_end_dots(cr, measured, path, pen, *pattern, m);
}

}  // namespace

void paint_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush) {
    if (brush.any_part && !dc.antialias) {
        paint_any_part_fill(dc, path, rule, brush);
        return;
    }
    PaintScope scope(dc, box_around(path, 1));
    if (scope.nothing()) return;
    cairo_t* cr = dc.cairo();
    device_path_to_cairo(path, cr);
    cairo_set_fill_rule(cr, rule == ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    set_source_brush(cr, brush, dc.state.bk_mode == OPAQUE, dc.state.bk_color);
    cairo_fill(cr);
}

void paint_stroke(DC& dc, const DevicePath& path, const Pen& pen) {
    Linear shape = pen_shape(dc);
    double largest = largest_stretch(shape);
    bool usable = std::isfinite(largest) && largest > 0;
    // A cosmetic pen, and a geometric one that would come out thinner than
    // a pixel (its width truncated to 0 included), draws one device pixel.
    if (pen.kind == PenKind::cosmetic || pen.width <= 0 || !usable ||
        largest * pen.width < 1) {
        const bool logical_dashes = pen.kind != PenKind::cosmetic && usable;
        if (pen.any_part && logical_dashes && !dc.antialias) {
            paint_thin_stroke(dc, path, pen, largest);
            return;
        }
        PaintScope scope(dc, box_around(path, 2));
        if (scope.nothing()) return;
        set_source_color(dc.cairo(), pen.color);
        stroke_one_pixel(dc, dc.cairo(), path, pen, logical_dashes ? largest : 1,
                         logical_dashes ? smallest_stretch(shape) : 1);
        return;
    }
    double width = pen.width;
    if (largest * width > kMaxPenWidth) width = kMaxPenWidth / largest;
    if (smallest_stretch(shape) * width < 1e-3 * largest * width) {
        // A flat pen: cairo needs an invertible map, so use a round one.
        shape = {largest, 0, 0, largest};
    }
    // Miter tips reach out to the miter limit times half the width.
    double reach = largest * width / 2 * std::max(dc.state.miter_limit, 1.5) + 2;
    PaintScope scope(dc, box_around(path, reach));
    if (scope.nothing()) return;
    cairo_t* cr = dc.cairo();
    set_source_color(cr, pen.color);
    const double miter_limit = dc.state.miter_limit;
    if (!pen.any_part || dc.antialias) {
        dc.use_device_space();
        stroke_geometric(cr, path, path, pen, shape, width, miter_limit);
        return;
    }
    // Moving lines onto the pixel grid needs a pen as wide in every
    // direction.
    const bool adjust = pen.stroke_adjust && smallest_stretch(shape) >= largest * (1 - 1e-9);
    const DevicePath drawn = adjust ? stroke_adjusted(path, largest * width) : path;
    paint_any_part(dc, box_around(drawn, reach),
                   [&](cairo_t* mask) { stroke_geometric(mask, drawn, path, pen, shape, width, miter_limit); });
}

void paint_pixel(DC& dc, int x, int y, ColorRef color) {
    PaintScope scope(dc, DeviceBox{1.0 * x, 1.0 * y, x + 1.0, y + 1.0});
    if (scope.nothing()) return;
    cairo_t* cr = dc.cairo();
    set_source_color(cr, color);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
}

}  // namespace pellix::gdi
