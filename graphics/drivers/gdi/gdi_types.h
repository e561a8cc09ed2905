// Plain records and flag values of the GDI-shaped device context. The
// names follow the calls the output driver makes so that its code reads
// like GDI code; the numeric values are our own.
#pragma once

#include <cstdint>

namespace pellix::gdi {

struct Point {
    int x = 0;
    int y = 0;
};

// Logical coordinates of drawing calls. Doubles, so that hostile values
// (1e30, NaN) reach the context and are clamped there instead of being
// truncated to int by the caller first.
struct PointF {
    double x = 0;
    double y = 0;
};

struct Size {
    int cx = 0;
    int cy = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// 0x00bbggrr: red in the low byte, so 255 is pure red.
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr int red_of(ColorRef c) { return static_cast<int>(c & 0xff); }
constexpr int green_of(ColorRef c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int blue_of(ColorRef c) { return static_cast<int>((c >> 16) & 0xff); }

// A 2-D affine map for row vectors: x' = x·eM11 + y·eM21 + eDx,
// y' = x·eM12 + y·eM22 + eDy.
struct XForm {
    double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

enum MapMode : int {
    MM_TEXT = 1,        // one logical unit is one pixel, y down
    MM_HIENGLISH = 2,   // one logical unit is 1/1000 inch, y up
    MM_ISOTROPIC = 3,   // free extents, equal units on both axes
    MM_ANISOTROPIC = 4  // free extents
};

enum GraphicsMode : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };

enum PolyFillMode : int { ALTERNATE = 1, WINDING = 2 };

enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };

enum RegionOp : int { RGN_AND = 1, RGN_OR = 2, RGN_COPY = 3 };

// Result of the region calls.
enum RegionKind : int { REGION_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// Why the last failing call failed (GetLastError).
enum GdiError : int { ERROR_SUCCESS = 0, ERROR_INVALID_PARAMETER = 1, ERROR_CAN_NOT_COMPLETE = 2 };

enum ModifyWorldMode : int { MWT_IDENTITY = 1 };

enum DeviceCap : int { HORZRES = 1, VERTRES = 2, LOGPIXELSX = 3, LOGPIXELSY = 4 };

enum HatchStyle : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,  // "\" from top left
    HS_BDIAGONAL = 3,  // "/"
    HS_CROSS = 4,
    HS_DIAGCROSS = 5
};

// Pen style word: one value of each group or-ed together.
enum PenStyleBits : unsigned {
    PS_SOLID = 0x0,
    PS_USERSTYLE = 0x7,
    PS_STYLE_MASK = 0xf,

    PS_ENDCAP_ROUND = 0x000,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xf00,

    PS_JOIN_ROUND = 0x0000,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xf000,

    PS_COSMETIC = 0x00000,
    PS_GEOMETRIC = 0x10000,
    PS_TYPE_MASK = 0xf0000,

    // Raster rules of PostScript devices for aliased geometric pens (no
    // GDI counterpart): PS_ANY_PART paints every pixel the stroke's outline
    // covers any part of, not just those whose centres it covers, and a pen
    // thinner than a pixel lights the pixels the line passes through, one
    // per step along its longer axis; PS_STROKE_ADJUST also moves lines
    // parallel to an axis so that they come out their width rounded, plus
    // one, pixels wide wherever they lie.
    PS_ANY_PART = 0x100000,
    PS_STROKE_ADJUST = 0x200000
};

// Text alignment word, kept for the text-run code that reads it back.
enum TextAlignBits : unsigned { TA_LEFT = 0, TA_TOP = 0, TA_BASELINE = 0x18 };

}  // namespace pellix::gdi
