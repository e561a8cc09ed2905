/*
 * Validates pen and brush parameters into plain values and turns brushes into cairo sources. The
 * integer-dash pen call converts its lengths and hands over to the exact one, which holds the
 * checks, so both accept the same styles. Unsupported input gives std::nullopt rather than a
 * substitute pen or brush. A solid brush becomes a plain colour, while a hatch brush is drawn into
 * a small repeating cell fixed to device pixels.
 */
#include "graphics/drivers/gdi/pen_brush.h"

#include <cmath>
#include <cstdint>

namespace pellix::gdi {

std::optional<Pen> CreatePen(unsigned style, int width, ColorRef color) {
    // Just the line style bits are examined; other bits in style are ignored.
    if ((style & PS_STYLE_MASK) != PS_SOLID || width < 0) return std::nullopt;
    Pen pen;
    pen.color = color;
    // Widths 0 and 1 keep the defaults of Pen, a cosmetic pen one pixel wide. From 2 up the width
    // becomes a logical one that scales with the transform.
    if (width > 1) {
        pen.kind = PenKind::geometric;
        pen.width = width;
    }
    return pen;
}

static constexpr int kMaxUserDashes = 16;

std::optional<Pen> ExtCreatePen(unsigned style, double width, ColorRef color, int dash_count,
                                const int* dashes, double dash_offset) {
    double lengths[kMaxUserDashes];
    // Checked before copying because lengths has room for 16 entries. A list that does not qualify
    // is passed on as null, which the exact call refuses for a user style and ignores for a solid
    // pen.
    const bool listed = dashes && dash_count >= 1 && dash_count <= kMaxUserDashes;
    if (listed)
        for (int i = 0; i < dash_count; ++i) lengths[i] = dashes[i];
    return ExtCreatePenExact(style, width, color, dash_count, listed ? lengths : nullptr, dash_offset);
}

std::optional<Pen> ExtCreatePenExact(unsigned style, double width, ColorRef color, int dash_count,
                                     const double* dashes, double dash_offset) {
    Pen pen;
    pen.color = color;
    pen.kind = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? PenKind::geometric : PenKind::cosmetic;
    // Written as a negated comparison so that NaN is refused along with negative widths.
    if (!(width >= 0)) return std::nullopt;
    // A cosmetic pen drops the requested width, though that width has still passed the check
    // above.
    pen.width = pen.kind == PenKind::cosmetic ? 1 : width;
    pen.any_part = (style & PS_ANY_PART) != 0;
    pen.stroke_adjust = (style & PS_STROKE_ADJUST) != 0;
    unsigned cap = style & PS_ENDCAP_MASK;
    unsigned join = style & PS_JOIN_MASK;
    if (cap != PS_ENDCAP_ROUND && cap != PS_ENDCAP_SQUARE && cap != PS_ENDCAP_FLAT)
        return std::nullopt;
    if (join != PS_JOIN_ROUND && join != PS_JOIN_BEVEL && join != PS_JOIN_MITER)
        return std::nullopt;
    pen.end_cap = cap;
    pen.join = join;

    unsigned kind = style & PS_STYLE_MASK;
    // A solid pen returns before the dash arguments are looked at, so they may hold anything.
    if (kind == PS_SOLID) return pen;
    if (kind != PS_USERSTYLE) return std::nullopt;
    if (dash_count < 1 || dash_count > kMaxUserDashes || !dashes) return std::nullopt;
    bool any_positive = false;
    for (int i = 0; i < dash_count; ++i) {
        // The first test catches negative lengths and NaN, the second infinity.
        if (!(dashes[i] >= 0) || !std::isfinite(dashes[i])) return std::nullopt;
        any_positive |= dashes[i] > 0;
        pen.dashes.push_back(dashes[i]);
    }
    // Cairo puts a context into an error state for a dash list that is all zeros, so such a list
    // is refused here. Single zeros are fine: 0, 4 passes.
    if (!any_positive || !std::isfinite(dash_offset)) return std::nullopt;
    pen.dash_offset = dash_offset;
    return pen;
}

// The hatch value is a mere filler, since set_source_brush returns for solid brushes before
// reading it.
Brush CreateSolidBrush(ColorRef color) { return Brush{BrushKind::solid, color, HS_HORIZONTAL}; }

std::optional<Brush> CreateHatchBrush(int hatch, ColorRef color) {
    // The range test and the cast below rely on the hatch styles having consecutive values.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return std::nullopt;
    return Brush{BrushKind::hatch, color, static_cast<HatchStyle>(hatch)};
}

void set_source_color(cairo_t* cr, ColorRef color) {
    cairo_set_source_rgb(cr, red_of(color) / 255.0, green_of(color) / 255.0,
                         blue_of(color) / 255.0);
}

// Whether the hatch marks pixel (x, y) of its 8 x 8 cell.
static bool hatch_marks(HatchStyle hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    // Rows count downwards, so x == y runs from top left to bottom right and x + y == 7 from
    // bottom left to top right. Both meet their own continuation when the cell repeats.
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    }
    return false;
}

static std::uint32_t premultiplied_argb(ColorRef c) {
    // Alpha is fully opaque, so the premultiplied channels equal the plain ones and need no
    // scaling.
    return 0xff000000u | (static_cast<std::uint32_t>(red_of(c)) << 16) |
           (static_cast<std::uint32_t>(green_of(c)) << 8) | static_cast<std::uint32_t>(blue_of(c));
}

void set_source_brush(cairo_t* cr, const Brush& brush, bool opaque, ColorRef background) {
    if (brush.kind == BrushKind::solid) {
        set_source_color(cr, brush.color);
        return;
    }
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(cell);
    unsigned char* data = cairo_image_surface_get_data(cell);
    int stride = cairo_image_surface_get_stride(cell);
    for (int y = 0; y < 8; ++y) {
        // Rows are found by the stride cairo reports, which need not be assumed to equal the width
        // in bytes.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            if (hatch_marks(brush.hatch, x, y))
                row[x] = premultiplied_argb(brush.color);
            else
                row[x] = opaque ? premultiplied_argb(background) : 0;
        }
    }
    // The pixels were written behind cairo's back, so it must be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(cell);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Takes cell pixels as they are; a smoothing filter could blur the lines.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // The pattern matrix maps user space to pattern space; anchor the cell
    // at the device origin whatever the user matrix is at this moment.
    cairo_matrix_t user_to_device;
    cairo_get_matrix(cr, &user_to_device);
    cairo_pattern_set_matrix(pattern, &user_to_device);
    cairo_set_source(cr, pattern);
    // The context holds a reference to the pattern and the pattern one to the cell, so dropping
    // the local references frees neither too early.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(cell);
}

}  // namespace pellix::gdi
