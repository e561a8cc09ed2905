/*
 * Turns a press, its drags and the release into a zoom or a snapshot, showing the rectangle by XOR
 * meanwhile. Each Track_Tool call takes the old rectangle away before the corner moves and, until
 * the release, draws the new one. What is drawn is remembered at file level, apart from the tool's
 * state, so one rectangle can be shown at a time and Track_Tool_Shown can list its pixels.
 */
#include "dvi/preview/track_tool.h"

#include <algorithm>
#include <cstdlib>

#include "dvi/preview/preview_state.h"

namespace {

// The rectangle shown now, if any, and whether it is filled.
bool rect_shown = false;
// Kept as drawn, so that the erasing XOR hits the same pixels even when the state has changed
// since.
XorRect shown_rect;
bool shown_filled = false;

// Both corner pixels count: a drag from x 10 to x 14 is 5 wide.
XorRect rect_of(const TrackToolState& s) {
    return {std::min(s.start_x, s.x), std::min(s.start_y, s.y), std::abs(s.x - s.start_x) + 1,
            std::abs(s.y - s.start_y) + 1};
}

void frame_and_inside(const XorRect& r, std::vector<XorRect>* pen, std::vector<XorRect>* fill) {
    // Disjoint sides, so that no pixel is XORed twice.
    pen->push_back({r.x, r.y, r.w, 1});
    if (r.h > 1) pen->push_back({r.x, r.y + r.h - 1, r.w, 1});
    if (r.h > 2) {
        pen->push_back({r.x, r.y + 1, 1, r.h - 2});
        if (r.w > 1) pen->push_back({r.x + r.w - 1, r.y + 1, 1, r.h - 2});
        if (fill && r.w > 2) fill->push_back({r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    }
}

void xor_draw(const XorRect& r, bool filled) {
    if (!Preview.window.xor_rects) return;
    std::vector<XorRect> pen, fill;
    frame_and_inside(r, &pen, filled ? &fill : nullptr);
    Preview.window.xor_rects(Preview.window.window, pen.data(), static_cast<int>(pen.size()), TRACK_PEN_RGB);
    if (!fill.empty())
        Preview.window.xor_rects(Preview.window.window, fill.data(), static_cast<int>(fill.size()), TRACK_FILL_RGB);
}

// Draws the state's rectangle, or takes the shown one away (XOR both).
void toggle_rect(const TrackToolState& s) {
    if (rect_shown) {
        rect_shown = false;
        xor_draw(shown_rect, shown_filled);
        return;
    }
    // With the corner still on the start point there is nothing to show, and rect_shown stays
    // false.
    if (s.x == s.start_x && s.y == s.start_y) return;
    rect_shown = true;
    shown_rect = rect_of(s);
    shown_filled = s.kind == TRACK_ZOOM;
    xor_draw(shown_rect, shown_filled);
}

}  // namespace

int Track_Tool_Begin(TrackToolState* s, int kind, int x, int y, int client_width, int client_height) {
    *s = TrackToolState{kind, client_width, client_height, x, y, x, y};
    // A rectangle left by an unfinished drag goes first; otherwise the next toggle would only
    // erase it.
    if (rect_shown) toggle_rect(*s);
    toggle_rect(*s);
    return 1;
}

int Track_Tool(TrackToolState* s, int x, int y, bool release, int (*snapshot)(const TrackToolState& state)) {
    if (rect_shown) toggle_rect(*s);
    s->x = x;
    s->y = y;
    if (!release) {
        toggle_rect(*s);
        return 0;
    }
    // Both directions must exceed the limit: a drag of 5 by 4 pixels does nothing.
    if (std::abs(x - s->start_x) > TRACK_MIN_SIZE && std::abs(y - s->start_y) > TRACK_MIN_SIZE) {
        if (s->kind == TRACK_ZOOM)
            Fit_Selection_To_Window(*s);
        else if (snapshot)
            snapshot(*s);
        return 1;
    }
    s->x = s->start_x;
    s->y = s->start_y;
    return 0;
}

void Track_Tool_Shown(std::vector<XorRect>* pen, std::vector<XorRect>* fill) {
    if (rect_shown) frame_and_inside(shown_rect, pen, shown_filled ? fill : nullptr);
}

void Fit_Selection_To_Window(const TrackToolState& s) {
    const int w = std::abs(s.x - s.start_x), h = std::abs(s.y - s.start_y);
    const int W = s.client_width, H = s.client_height;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
    const int left = std::min(s.x, s.start_x), top = std::min(s.y, s.start_y);
    DVI_Slide& slide = Preview.slide;
    float f = std::min(static_cast<float>(H) / h, static_cast<float>(W) / w);
    f = std::min(f, TRACK_MAX_ZOOM_STEP);
    // Pages wider than the toolkit's coordinates cannot be drawn: the
    // zoom stops where the layout bounds it.
    float upper = 0;
    const float zoom = Slide_Bounded_Zoom(slide, Preview_Shown_Paper(), slide.zoom * f, &upper);
    // The factor really reached after bounding; the scroll offsets below must use it, or the
    // centre would drift.
    f = zoom / slide.zoom;
    slide.zoom = zoom;
    const int margin = slide.margin;
    const int scroll_x = slide.scroll_x, scroll_y = slide.scroll_y;
    Preview_Lay_Out_Slide();
    // The rectangle's centre, measured from the margin, is scaled; the margin itself is not. With
    // w 100, left 200, scroll 0, margin 10, f 2 and W 800: 2 * 240 + 10 - 400 = 90.
    slide.scroll_x = static_cast<int>(f * (w / 2.0f + scroll_x + left - margin)) + margin - W / 2;
    slide.scroll_y = margin + static_cast<int>(f * (scroll_y + h / 2.0f + top - margin)) - H / 2;
    New_Page("Fit_Selection_To_Window");
    DVIScrollUpdateBars(&slide);
    Refresh_Preview(0, 0, 0, 0);
}
