// Filling and clipping through GDI paths and regions. Each part of a clip
// path (ended by its rule marker) becomes a region and the parts are
// intersected; a plain fill lights every pixel its shape touches (aliased)
// or is filled and outlined by one pixel in its colour, so thin shapes never
// vanish. Where GDI cannot make a region of a path, the path is flattened
// and turned into polygons instead.
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/flatten.h"
#include "graphics/show.h"

using namespace pellix::gdi;

namespace win32_driver {

// The hatch brush may come back empty, in which case the solid brush in the current colour takes
// its place, so callers get a brush to select for every hatch type.
Brush FillBrush(const GState& g) {
    if (g.hatch_type >= 0)
        if (std::optional<Brush> hatch = CreateHatchBrush(g.hatch_type, g.color)) return *hatch;
    return CreateSolidBrush(g.color);
}

namespace {

// Anything other than the even-odd marker gives WINDING, so a path whose rule is no marker at all
// is filled by the nonzero rule.
PolyFillMode fill_mode(int rule) { return rule == PATH_CLIP_EVENODD ? ALTERNATE : WINDING; }

// Fills a region given in device units with the current brush. FillRgn takes logical coordinates,
// so under MM_TEXT one unit is one pixel, and only the viewport origin still has to be taken out.
// With an origin of (100, 50), a region edge at x = 120 is moved to 20, which the mapping puts
// back at 120. The region itself is shifted, so it must not be used as a device region afterwards.
void fill_region(DeviceContext& dc, Region& region) {
    ClipFillWarning("Info FillRegion");
    Point origin;
    GetViewportOrgEx(dc, &origin);
    SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    OffsetRgn(region, -origin.x, -origin.y);
    if (!FillRgn(dc, region, FillBrush(PS_GState))) ClipFillWarning("FillRgn has been failed...");
    // Brings back the caller's map mode, which the path calls of later drawing depend on.
    RestoreDC(dc, -1);
}

// Last step of both the path and the polygon route. With no region collected, a clip selects null,
// which in GDI lifts the clip region, while a fill paints nothing.
void finish_region(DeviceContext& dc, std::optional<Region>& region, ClipFillMode mode) {
    if (mode == ClipFillMode::clip) {
        SelectClipRgn(dc, region ? &*region : nullptr);
    } else if (region) {
        fill_region(dc, *region);
    }
}

// The first part is taken over whole whatever the operation is: intersecting it with an empty
// start would leave nothing. Later parts are merged in place, and a failed merge is reported but
// does not stop the clip or fill.
void combine(std::optional<Region>& collected, Region part, RegionOp op) {
    if (!collected) {
        collected = std::move(part);
        return;
    }
    if (CombineRgn(*collected, *collected, &part, op) == REGION_ERROR)
        ClipFillWarning("CombineRgn failed in clip or fill of clippath");
}

// Polygon mode: flattened points, one region per marked part in device
// units; a plain fill draws the polygons directly.
void polygon_mode(DeviceContext& dc, const ::PathElement* path, int count, ClipFillMode mode, int rule) {
    // This buffer is global and shared with Path_FlattenCurve, which gets no buffer argument. The
    // tolerance must therefore be set before the first curve, and it holds the square of the
    // flatness: a flatness of 3 is stored as 9.
    FlattenBuffer& f = Flatten_Area;
    f.tolerance = PS_GState.flatness * PS_GState.flatness;
    std::optional<Region> collected;
    bool any_marker = false;
    auto reset = [&] {
        f.point_count = 0;
        f.subpath_count = 0;
    };
    // Coordinates are truncated toward zero, so 10.9 becomes 10 and -10.9 becomes -10. Once the
    // buffer is full the last slot is overwritten, so the outline still ends at the latest point.
    auto add = [&](float x, float y) {
        if (f.point_count >= FLATTEN_MAX_POINTS) {
            ClipFillWarning("Too many points used in path");
            f.points[FLATTEN_MAX_POINTS - 1] = FlattenPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            return;
        }
        f.points[f.point_count++] = FlattenPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    };
    // Point counts per subpath, a last one of two points or fewer dropped.
    auto counts = [&] {
        std::vector<int> n;
        for (int s = 0; s < f.subpath_count; ++s) {
            // A subpath ends where the next one starts, and the last ends at the point count.
            // Starts 0 and 4 with six points give the counts 4 and 2.
            const int end = s + 1 < f.subpath_count ? f.subpath_starts[s + 1] : f.point_count;
            n.push_back(end - f.subpath_starts[s]);
        }
        // Dropping a subpath is possible here only at the tail: the points lie in one run and the
        // callers read as many as the counts add up to, so removing a middle count would shift the
        // later subpaths onto wrong points.
        if (!n.empty() && n.back() <= 2) {
            ClipFillWarning("Remove last rudimental poligon.");
            n.pop_back();
        }
        return n;
    };
    // Turns the points gathered since the last marker into one region and empties the buffer,
    // whether or not that worked, so the next part starts afresh. On failure the size of each
    // subpath is logged and no region is returned.
    auto make_region = [&](int part_rule) {
        std::vector<int> n = counts();
        std::vector<Point> points;
        int total = 0;
        for (int c : n) total += c;
        for (int i = 0; i < total; ++i) points.push_back(Point{f.points[i].x, f.points[i].y});
        // Region coordinates are device units, unlike those of the drawing calls, so the copied
        // points are converted before the region is made.
        if (!points.empty()) LPtoDP(dc, points.data(), total);
        std::optional<Region> region;
        if (!n.empty()) region = CreatePolyPolygonRgn(points.data(), n.data(), static_cast<int>(n.size()), fill_mode(part_rule));
        if (!region && !n.empty()) {
            char text[80];
            std::snprintf(text, sizeof text, "CreatePolyPolygonRgn(...,%d,...) -> 0", static_cast<int>(n.size()));
            ClipFillWarning(text);
            for (size_t s = 0; s < n.size(); ++s) {
                std::snprintf(text, sizeof text, "%d: %d", static_cast<int>(s), n[s]);
                ClipFillWarning("SubPath ", text);
            }
            ClipFillWarning("ENDPATH: error in region creation.");
        }
        reset();
        return region;
    };
    reset();
    for (int i = 0; i < count; ++i) {
        const ::PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO:
            // The previous subpath holds nothing but its own moveto. Its start is reused and the
            // new point replaces the old one, so a run of movetos leaves one subpath instead of
            // several single points.
            if (f.subpath_count > 0 && f.point_count - f.subpath_starts[f.subpath_count - 1] == 1) {
                f.point_count = f.subpath_starts[f.subpath_count - 1];
            } else if (f.subpath_count < FLATTEN_MAX_SUBPATHS) {
                f.subpath_starts[f.subpath_count++] = f.point_count;
            } else {
                ClipFillWarning("Too many Sub Pathes in path");
            }
            add(e.x, e.y);
            break;
        case PATH_LINETO: add(e.x, e.y); break;
        case PATH_CURVE_CONTROL:
            // A curve takes three elements and starts at the last stored point, so it is passed
            // over when the path ends early or no point precedes it. The two extra elements are
            // skipped below.
            if (i + 2 < count && f.point_count > 0) {
                const FlattenPoint p = f.points[f.point_count - 1];
                Path_FlattenCurve(static_cast<float>(p.x), static_cast<float>(p.y), e.x, e.y, path[i + 1].x,
                                  path[i + 1].y, path[i + 2].x, path[i + 2].y);
                // Keeps the count inside the array, since the next curve and the region code index
                // the points by it.
                if (f.point_count > FLATTEN_MAX_POINTS) f.point_count = FLATTEN_MAX_POINTS;
                i += 2;
            }
            break;
        case PATH_CLIP_NONZERO:
        case PATH_CLIP_EVENODD:
            any_marker = true;
            if (std::optional<Region> part = make_region(e.kind)) combine(collected, std::move(*part), RGN_AND);
            break;
        // A closepath needs no work here, because polygons and polygon regions close their
        // subpaths themselves.
        default: break;
        }
    }
    // Without markers the polygons are drawn directly, in logical coordinates and hence without
    // the conversion make_region does.
    if (mode == ClipFillMode::fill && !any_marker) {
        std::vector<int> n = counts();
        std::vector<PointF> points;
        int total = 0;
        for (int c : n) total += c;
        for (int i = 0; i < total; ++i) points.push_back(PointF{static_cast<double>(f.points[i].x), static_cast<double>(f.points[i].y)});
        if (n.empty()) return;
        const Brush previous_brush = SelectBrush(dc, FillBrush(PS_GState));
        // A pen of width 0 is one pixel wide in GDI whatever the mapping, so the outline stays
        // thin at any scale.
        std::optional<Pen> pen = CreatePen(PS_SOLID, 0, PS_GState.color);
        const Pen previous_pen = SelectPen(dc, pen ? *pen : Pen{});
        SetPolyFillMode(dc, fill_mode(rule));
        if (n.size() > 1)
            PolyPolygon(dc, points.data(), n.data(), static_cast<int>(n.size()));
        else
            Polygon(dc, points.data(), n[0]);
        SelectPen(dc, previous_pen);
        SelectBrush(dc, previous_brush);
        return;
    }
    // Points after the last marker form a final part under the caller's rule. A clip narrows the
    // collected region by it, whereas a fill adds it to the area.
    if (f.point_count > 0)
        if (std::optional<Region> part = make_region(rule))
            combine(collected, std::move(*part), mode == ClipFillMode::clip ? RGN_AND : RGN_OR);
    finish_region(dc, collected, mode);
}

void log_elements(const ::PathElement* path, int count, ClipFillMode mode, int rule) {
    static const char kinds[] = "MLpCHWEX";
    for (int i = 0; i < count; ++i) {
        char text[120];
        const int k = path[i].kind;
        // The kind is checked against the table's range before it is used as an index; other kinds
        // are printed as a dot.
        std::snprintf(text, sizeof text, "%d: %g %g %c / %d,%d", i, static_cast<double>(path[i].x),
                      static_cast<double>(path[i].y), k >= 0 && k < 8 ? kinds[k] : '.', static_cast<int>(mode), rule);
        ClipFillWarning("Pnt ", text);
    }
}

// The error selects nothing but the wording: ClipFill goes on to polygon_mode for each of them.
const char* path_to_region_failure(int error) {
    switch (error) {
    case ERROR_INVALID_PARAMETER: return "Win32 PathToRegion has invalid parameter, try to use Win16 API...";
    case ERROR_CAN_NOT_COMPLETE: return "Win32 PathToRegion can not complete, try to use Win16 API...";
    default: return "Win32 PathToRegion has been failed, try to use Win16 API...";
    }
}

// Here too the error changes only the message. ClipFill discards the part and carries on with the
// elements after its marker.
const char* end_path_failure(int error) {
    switch (error) {
    case ERROR_INVALID_PARAMETER: return "Win32 EndPath has invalid parameter, ignore subpath...";
    case ERROR_CAN_NOT_COMPLETE: return "Win32 EndPath can not complete, ignore subpath...";
    default: return "Win32 EndPath, ignore subpath ...";
    }
}

// The fill of a path without markers. Aliased solid fills light, as
// PostScript devices do, every pixel the shape covers any part of, and a
// figure without area the pixels along it: thin and flat
// shapes show without GDI's outline, which lit a row or column beyond an
// edge that ends more than half a pixel into it. Hatched and antialiased
// fills are filled and outlined in their colour, so thin shapes never
// vanish. Glyphs are rasterised as fonts are: outlined they would come out
// a pixel bolder than the font's design.
bool fill_path(DeviceContext& dc, int rule) {
    Brush brush = FillBrush(PS_GState);
    // The flag is set on this local copy of the brush before it is selected, so other users of
    // FillBrush are not affected by it.
    const bool any_part = !dc.antialias && brush.kind == BrushKind::solid && !PS_Show.filling_glyph;
    brush.any_part = any_part;
    const Brush previous_brush = SelectBrush(dc, brush);
    std::optional<Pen> pen = CreatePen(PS_SOLID, 0, PS_GState.color);
    const Pen previous_pen = SelectPen(dc, pen ? *pen : Pen{});
    SetPolyFillMode(dc, fill_mode(rule));
    // The result is kept until the old pen and brush are back in place, then returned so that
    // ClipFill can fall back to polygons. An aliased solid shape takes FillPath, which does not
    // use the pen; a hatched one takes StrokeAndFillPath, which does.
    const bool done = PS_Show.filling_glyph ? FillGlyphPath(dc) : any_part ? FillPath(dc) : StrokeAndFillPath(dc);
    SelectPen(dc, previous_pen);
    SelectBrush(dc, previous_brush);
    return done;
}

}  // namespace

// Records the path between BeginPath and EndPath, turning what was recorded into a region at each
// marker. A path without markers in fill mode is painted directly; otherwise the regions are
// collected and finish_region clips to them or fills them. When a region cannot be made,
// polygon_mode does the whole job again from the first element.
void ClipFill(DeviceContext& dc, const ::PathElement* path, int count, ClipFillMode mode, int rule) {
    if (count <= 0 || !path) {
        // An empty path lifts the clip region in clip mode and does nothing in fill mode.
        if (mode == ClipFillMode::clip) SelectClipRgn(dc, nullptr);
        return;
    }
    if (!BeginPath(dc)) ClipFillWarning("BeginPath failed.");
    std::optional<Region> collected;
    bool any_marker = false;
    // Counts the points recorded since the last marker; above zero after the loop, it means there
    // is a tail that no marker has ended.
    int points = 0;
    bool open = false;
    for (int i = 0; i < count; ++i) {
        const ::PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO:
            // A moveto that starts neither a segment nor a closepath paints
            // nothing: recorded, the figure it began would be closed into a
            // point.
            if (i + 1 == count || path[i + 1].kind == PATH_MOVETO || Path_IsMarker(path[i + 1].kind)) break;
            // A subpath the path left open is closed before the next one begins, so it is recorded
            // as a full outline.
            if (open) CloseFigure(dc);
            MoveToEx(dc, e.x, e.y);
            open = true;
            ++points;
            break;
        case PATH_LINETO:
            LineTo(dc, e.x, e.y);
            ++points;
            break;
        case PATH_CURVE_CONTROL:
            // GDI takes the two control points and the end point in one call, continuing from the
            // current position, so the following two elements are consumed here.
            if (i + 2 < count) {
                const PointF bezier[3] = {{e.x, e.y}, {path[i + 1].x, path[i + 1].y}, {path[i + 2].x, path[i + 2].y}};
                PolyBezierTo(dc, bezier, 3);
                points += 3;
                i += 2;
            }
            break;
        case PATH_CLOSEPATH:
            if (open) CloseFigure(dc);
            open = false;
            break;
        case PATH_CLIP_NONZERO:
        case PATH_CLIP_EVENODD: {
            any_marker = true;
            if (open) CloseFigure(dc);
            open = false;
            // A part whose path cannot be ended is discarded and takes no share in the
            // intersection.
            if (!EndPath(dc)) {
                ClipFillWarning(end_path_failure(GetLastError(dc)));
                AbortPath(dc);
            } else {
                // PathToRegion reads the fill mode from the device context, so the marker's own
                // rule has to be set before the call.
                SetPolyFillMode(dc, fill_mode(e.kind));
                std::optional<Region> part = PathToRegion(dc);
                if (!part) {
                    ClipFillWarning(path_to_region_failure(GetLastError(dc)));
                    AbortPath(dc);
                    log_elements(path, count, mode, rule);
                    // polygon_mode walks the complete path, including the parts already collected
                    // here, so those are given up and nothing may follow but the return.
                    polygon_mode(dc, path, count, mode, rule);
                    return;
                }
                combine(collected, std::move(*part), RGN_AND);
            }
            points = 0;
            // The marker ended the recording, so the elements after it need a new one. If none
            // follow, the empty recording is aborted after the loop.
            if (!BeginPath(dc)) ClipFillWarning("Next BeginPath failed.");
            break;
        }
        default: break;
        }
    }
    if (points > 0) {
        if (open) CloseFigure(dc);
        EndPath(dc);
        // Such a path is still processed, and fill_mode treats it as nonzero.
        if (rule != PATH_CLIP_NONZERO && rule != PATH_CLIP_EVENODD) ClipFillWarning("There is strange path without filling mode");
    } else {
        AbortPath(dc);
    }
    if (mode == ClipFillMode::fill && !any_marker) {
        if (points == 0) return;
        if (!fill_path(dc, rule)) {
            ClipFillWarning("Win32 FillPath has been failed, try to use Win16 API...");
            polygon_mode(dc, path, count, mode, rule);
        }
        return;
    }
    if (points > 0) {
        SetPolyFillMode(dc, fill_mode(rule));
        std::optional<Region> tail = PathToRegion(dc);
        if (!tail) {
            ClipFillWarning("ENDPATH: Win32 PathToRegion has been failed, try to use Win16 API...");
            polygon_mode(dc, path, count, mode, rule);
            return;
        }
        if (collected) ClipFillWarning("Info Combine with previous region");
        // The tail narrows a clip but enlarges a fill, just as in polygon_mode.
        combine(collected, std::move(*tail), mode == ClipFillMode::clip ? RGN_AND : RGN_OR);
    }
    finish_region(dc, collected, mode);
}

}  // namespace win32_driver
