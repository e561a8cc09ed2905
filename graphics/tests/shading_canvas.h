// A driver for shading tests that keeps every filled piece as polygons
// with its colour and the clip path in force, so a test can ask which
// colour ended up at a point (the last piece painted over it inside its
// clip wins, as on a page) and how many pieces were filled. Curves are
// flattened finely enough for point tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"

namespace shading_canvas {

struct Point {
    double x, y;
};

struct Area {
    int rule;
    std::vector<std::vector<Point>> subpaths;
};

struct Piece {
    PackedColor colour;
    Area area;
    std::vector<Area> clip;  // every group must hold the point
};

struct Canvas {
    std::vector<Piece> pieces;
    std::vector<Area> clip;
    PackedColor colour = 0;
    int shading_offers = 0;   // Shading calls with a record
    int shading_ends = 0;     // Shading calls without one
    int shading_answer = 0;   // what Shading returns for a record
};

inline Canvas& canvas() {
    static Canvas c;
    return c;
}

inline int set_color(PackedColor colour) {
    canvas().colour = colour;
    return 1;
}

inline int shading(ShadingRecord* record) {
    if (!record) return ++canvas().shading_ends, 0;
    ++canvas().shading_offers;
    return canvas().shading_answer;
}

// The elements up to a clip marker (or the end) as polygons.
inline Area flatten(const PathElement* path, int count, int rule, int* used) {
    Area piece{rule, {}};
    Point current{0, 0};
    for (int i = 0; i < count; ++i) {
        const PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO:
            piece.subpaths.push_back({{e.x, e.y}});
            break;
        case PATH_LINETO:
            if (piece.subpaths.empty()) piece.subpaths.push_back({current});
            piece.subpaths.back().push_back({e.x, e.y});
            break;
        case PATH_CURVE_CONTROL: {
            if (i + 2 >= count || piece.subpaths.empty()) break;
            const Point p0 = current, p1{e.x, e.y}, p2{path[i + 1].x, path[i + 1].y}, p3{path[i + 2].x, path[i + 2].y};
            for (int k = 1; k <= 32; ++k) {
                const double t = k / 32.0, u = 1 - t;
                piece.subpaths.back().push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                                 u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
            }
            i += 2;
            current = p3;
            continue;
        }
        case PATH_CLIP_NONZERO:
        case PATH_CLIP_EVENODD:
            piece.rule = e.kind;
            *used = i + 1;
            return piece;
        default:
            break;
        }
        current = {e.x, e.y};
    }
    *used = count;
    return piece;
}

inline int fill(const PathElement* path, int count, int rule) {
    int used = 0;
    canvas().pieces.push_back({canvas().colour, flatten(path, count, rule, &used), canvas().clip});
    return 1;
}

inline int clip(const PathElement* path, int count, int) {
    canvas().clip.clear();
    for (int start = 0; start < count;) {
        int used = 0;
        canvas().clip.push_back(flatten(path + start, count - start, PATH_CLIP_NONZERO, &used));
        start += used;
    }
    return 1;
}

inline DeviceDriver make_driver() {
    static const char* const devices[] = {"Display", nullptr};
    DeviceDriver d{};
    d.name = "Canvas";
    d.current_device = "Display";
    d.devices = devices;
    d.SetColor = set_color;
    d.Fill = fill;
    d.Shading = shading;
    d.Clip = clip;
    return d;
}

inline void reset() { canvas() = Canvas{}; }

// Winding number and crossing count of a point against an area.
inline bool inside(const Area& piece, Point p) {
    int winding = 0, crossings = 0;
    for (const auto& sub : piece.subpaths) {
        const size_t n = sub.size();
        for (size_t i = 0; i < n; ++i) {
            const Point a = sub[i], b = sub[(i + 1) % n];
            if ((a.y <= p.y) == (b.y <= p.y)) continue;
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x <= p.x) continue;
            ++crossings;
            winding += b.y > a.y ? 1 : -1;
        }
    }
    return piece.rule == PATH_CLIP_EVENODD ? (crossings % 2) != 0 : winding != 0;
}

inline bool clipped_in(const Piece& piece, Point p) {
    for (const Area& group : piece.clip)
        if (!inside(group, p)) return false;
    return true;
}

// The colour painted last at a device point, or none.
inline std::optional<PackedColor> colour_at_device(double x, double y) {
    const auto& pieces = canvas().pieces;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        if (inside(it->area, {x, y}) && clipped_in(*it, {x, y})) return it->colour;
    return std::nullopt;
}

// The same for a point in the current user space.
inline std::optional<PackedColor> colour_at(float x, float y) {
    Matrix_Transform(&PS_GState.CTM, &x, &y);
    return colour_at_device(x, y);
}

inline int pieces() { return static_cast<int>(canvas().pieces.size()); }

}  // namespace shading_canvas
