// Pens and brushes as plain values. A context holds copies of the selected
// ones, so "delete the pen" is nothing more than letting the value go.
#pragma once

#include <cairo.h>
#include <optional>
#include <vector>

#include "graphics/drivers/gdi/gdi_types.h"

namespace pellix::gdi {

enum class PenKind {
    cosmetic,  // always one device pixel wide; dashes in device pixels
    geometric  // width, caps, joins and dashes in logical units, transformed
};

struct Pen {
    PenKind kind = PenKind::cosmetic;
    double width = 1;  // logical units (geometric pens), fractions kept
    ColorRef color = rgb(0, 0, 0);
    unsigned end_cap = PS_ENDCAP_ROUND;
    unsigned join = PS_JOIN_ROUND;
    std::vector<double> dashes;  // empty: solid
    double dash_offset = 0;
    bool any_part = false;       // PS_ANY_PART
    bool stroke_adjust = false;  // PS_STROKE_ADJUST
};

// Simple pens of the driver: PS_SOLID only. Width 0 (or 1) is the
// one-pixel cosmetic pen; wider ones are geometric with round ends.
std::optional<Pen> CreatePen(unsigned style, int width, ColorRef color);

// `style` or-s a type, an end cap, a join and PS_SOLID or PS_USERSTYLE.
// User styles take `dash_count` (1..16) dash lengths, not all zero, none
// negative, and the pattern's start offset (a dash offset is part of a
// PostScript dash and must not be lost on the way to the pen). A geometric
// width of 0 is a one-pixel pen. Returns std::nullopt for what cairo cannot
// dash, which is when the driver dashes by itself.
std::optional<Pen> ExtCreatePen(unsigned style, double width, ColorRef color, int dash_count,
                                const int* dashes, double dash_offset = 0);
// The same with dash lengths of any fraction of a unit: rounding them to
// whole units would stretch or shrink every period of a fine pattern.
std::optional<Pen> ExtCreatePenExact(unsigned style, double width, ColorRef color, int dash_count,
                                     const double* dashes, double dash_offset = 0);

enum class BrushKind { solid, hatch };

struct Brush {
    BrushKind kind = BrushKind::solid;
    ColorRef color = rgb(255, 255, 255);
    HatchStyle hatch = HS_HORIZONTAL;
    // Raster rule of PostScript devices for aliased fills (no GDI
    // counterpart, like PS_ANY_PART of pens): every pixel the shape covers
    // any part of, a figure without area the pixels along it.
    bool any_part = false;
};

Brush CreateSolidBrush(ColorRef color);
// std::nullopt for an unknown hatch style.
std::optional<Brush> CreateHatchBrush(int hatch, ColorRef color);

void set_source_color(cairo_t* cr, ColorRef color);
// Sets cr's source to the brush, in device space: hatch lines repeat every 8
// device pixels from the device origin, with the background colour between
// them when `opaque`, nothing otherwise.
void set_source_brush(cairo_t* cr, const Brush& brush, bool opaque, ColorRef background);

}  // namespace pellix::gdi
