/*
 * Keeps a drawing context's attributes and carries its clip over to cairo. A context either owns a
 * new image or borrows a cairo_t, and a borrowed one is examined at once for pixels that can be
 * written directly. Attribute calls change recorded values only; a clip change is merely flagged
 * until sync_clip rebuilds it on the cairo_t, as rectangles or as a mask. The cairo state saved on
 * construction is the base level that both sync_clip and the destructor return to.
 */
#include "graphics/drivers/gdi/device_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellix::gdi {

DeviceContext::DeviceContext(cairo_t* cr, cairo_surface_t* owned, int width, int height,
                             int dpi_x, int dpi_y)
    : cr_(cr), owned_surface_(owned), width_(width), height_(height) {
    state.mapping.dpi_x = dpi_x;
    state.mapping.dpi_y = dpi_y;
    cairo_get_matrix(cr_, &device_matrix_);
    // Our base level: the clip we set lives above it, and leaving restores
    // the borrowed context as we found it.
    cairo_save(cr_);
}

// Grows the watched box to take in another one. The first box replaces the stored zeros outright,
// since a union with them would stretch the area to the origin.
void DeviceContext::note_reach(double x0, double y0, double x1, double y1) {
    if (!reach_.watching) return;
    if (!reach_.painted) {
        reach_ = Reach{true, true, x0, y0, x1, y1};
        return;
    }
    reach_.x0 = std::min(reach_.x0, x0);
    reach_.y0 = std::min(reach_.y0, y0);
    reach_.x1 = std::max(reach_.x1, x1);
    reach_.y1 = std::max(reach_.y1, y1);
}

std::unique_ptr<DeviceContext> DeviceContext::create_image(int width, int height, int dpi) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The cairo_t takes its own reference to the surface; the one from creation passes to the
    // context, so the destructor releases both.
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    return std::unique_ptr<DeviceContext>(
        new DeviceContext(cr, surface, width, height, dpi, dpi));
}

std::unique_ptr<DeviceContext> DeviceContext::attach(cairo_t* cr, int width, int height,
                                                     int dpi_x, int dpi_y) {
    // The extra reference balances the cairo_destroy in the destructor, leaving the caller's own
    // reference untouched.
    std::unique_ptr<DeviceContext> dc(
        new DeviceContext(cairo_reference(cr), nullptr, width, height, dpi_x, dpi_y));
    dc->take_borrowed_pixels();
    return dc;
}

namespace {

// The bound keeps the later casts to int in range, and NaN fails the first comparison.
bool whole(double v) { return v == std::floor(v) && std::fabs(v) < 1 << 30; }

}  // namespace

// A page image drawn through the toolkit's context (the preview's page
// cache) is an image surface under a plain translation: its pixels can be
// set as an owned surface's are, within the clip the owner set, as long
// as that clip is whole pixels.
void DeviceContext::take_borrowed_pixels() {
    // Each early return leaves borrowed_pixels_ null, which pixel_target passes on to mean that
    // drawing must go through cairo.
    cairo_surface_t* target = cairo_get_target(cr_);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    const cairo_matrix_t& m = device_matrix_;
    double offset_x = 0, offset_y = 0, scale_x = 1, scale_y = 1;
    cairo_surface_get_device_offset(target, &offset_x, &offset_y);
    cairo_surface_get_device_scale(target, &scale_x, &scale_y);
    if (offset_x != 0 || offset_y != 0 || scale_x != 1 || scale_y != 1)
        return;
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !whole(m.x0) || !whole(m.y0))
        return;
    // cairo gives these rectangles in user space, which is this context's device space here
    // because the matrix is still the one found on attach. A clip that is not made of rectangles
    // comes back with an error status, and direct access is then given up.
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
    cairo_region_t* clip = nullptr;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        // An owner's clip with no rectangles gives an empty region, not a null one: the pixels are
        // still reachable, but none may be painted.
        clip = cairo_region_create();
        for (int i = 0; i < list->num_rectangles && clip; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            if (!whole(r.x) || !whole(r.y) || !whole(r.width) || !whole(r.height)) {
                cairo_region_destroy(clip);
                clip = nullptr;
                break;
            }
            const cairo_rectangle_int_t box{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                                            static_cast<int>(r.height)};
            cairo_region_union_rectangle(clip, &box);
        }
    }
    cairo_rectangle_list_destroy(list);
    if (!clip) return;
    // No reference is taken, as the cairo_t held by this context keeps its target alive. With a
    // translation of (20, 5), device pixel (3, 4) is surface pixel (23, 9).
    borrowed_pixels_ = target;
    borrowed_dx_ = static_cast<int>(m.x0);
    borrowed_dy_ = static_cast<int>(m.y0);
    borrowed_clip_ = clip;
}

cairo_surface_t* DeviceContext::pixel_target(int* dx, int* dy, const cairo_region_t** owner_clip) const {
    *dx = owned_surface_ ? 0 : borrowed_dx_;
    *dy = owned_surface_ ? 0 : borrowed_dy_;
    *owner_clip = owned_surface_ ? nullptr : borrowed_clip_;
    return owned_surface_ ? owned_surface_ : borrowed_pixels_;
}

DeviceContext::~DeviceContext() {
    if (borrowed_clip_) cairo_region_destroy(borrowed_clip_);
    if (clip_mask_) cairo_surface_destroy(clip_mask_);
    // This undoes the constructor's cairo_save and so must come before the cairo_t is released.
    cairo_restore(cr_);
    cairo_destroy(cr_);
    if (owned_surface_) cairo_surface_destroy(owned_surface_);
}

// cairo clips a drawing against each rectangle of a region in turn, so a
// clip of a curved or intricate path (thousands of rectangles) would make
// every later drawing hundreds of times slower. Such a clip becomes a mask
// that painting composites through instead.
static constexpr int kMaxClipRectangles = 32;

void DeviceContext::sync_clip() {
    if (clip_synced_) return;
    // A cairo clip can only shrink by intersection, so a new one has to start from the base level.
    // The restore also resets the source, matrix and line settings, so callers set those after
    // sync_clip.
    cairo_restore(cr_);
    cairo_save(cr_);
    if (clip_mask_) cairo_surface_destroy(clip_mask_);
    clip_mask_ = nullptr;
    clip_synced_ = true;
    if (!state.clip) return;

    std::vector<cairo_rectangle_int_t> rects = state.clip->rectangles();
    // The current path is not part of what cairo_restore brings back, so leftovers would otherwise
    // join the clip.
    cairo_new_path(cr_);
    use_device_space();
    // 32 rectangles still go to cairo directly; the 33rd brings in the mask. If the mask surface
    // cannot be made, control falls through to the rectangles, which is slower but clips the same.
    if (static_cast<int>(rects.size()) > kMaxClipRectangles) {
        cairo_region_get_extents(state.clip->get(), &clip_mask_box_);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, clip_mask_box_.width,
                                                           clip_mask_box_.height);
        if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
            // A new A8 surface starts out all zero and cairo's default source is opaque, so the
            // fill leaves full alpha inside the region and none outside.
            cairo_t* m = cairo_create(mask);
            cairo_translate(m, -clip_mask_box_.x, -clip_mask_box_.y);
            for (const cairo_rectangle_int_t& r : rects)
                cairo_rectangle(m, r.x, r.y, r.width, r.height);
            cairo_fill(m);
            cairo_destroy(m);
            clip_mask_ = mask;
            // The box itself stays a cheap cairo clip.
            cairo_rectangle(cr_, clip_mask_box_.x, clip_mask_box_.y, clip_mask_box_.width,
                            clip_mask_box_.height);
            cairo_clip(cr_);
            return;
        }
        cairo_surface_destroy(mask);
    }
    for (const cairo_rectangle_int_t& r : rects) cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    // An empty path clips everything away, as an empty region should.
    cairo_clip(cr_);
}

// Copies the state only; the path, the antialias switch and the last error live outside it and are
// not brought back by RestoreDC.
int SaveDC(DC& dc) {
    dc.saved.push_back(dc.state);
    return static_cast<int>(dc.saved.size());
}

bool RestoreDC(DC& dc, int level) {
    long depth = static_cast<long>(dc.saved.size());
    // With three states saved, level -1 gives index 2 and level 1 gives index 0. Restoring also
    // drops the chosen entry and those above it.
    long index = level < 0 ? depth + level : static_cast<long>(level) - 1;
    if (level == 0 || index < 0 || index >= depth) return false;
    DcState& restored = dc.saved[static_cast<std::size_t>(index)];
    // Drivers bracket small changes with SaveDC/RestoreDC all the time; a
    // clip that comes back unchanged keeps what cairo already holds.
    bool same_clip = restored.clip.has_value() == dc.state.clip.has_value() &&
                     (!restored.clip || cairo_region_equal(restored.clip->get(), dc.state.clip->get()));
    // The clips had to be compared before this move replaces the current one, and the resize must
    // follow it because restored refers into the stack.
    dc.state = std::move(restored);
    dc.saved.resize(static_cast<std::size_t>(index));
    if (!same_clip) dc.clip_changed();
    return true;
}

ColorRef SetTextColor(DC& dc, ColorRef color) {
    return std::exchange(dc.state.text_color, color);
}
ColorRef GetTextColor(const DC& dc) { return dc.state.text_color; }
ColorRef SetBkColor(DC& dc, ColorRef color) { return std::exchange(dc.state.bk_color, color); }
ColorRef GetBkColor(const DC& dc) { return dc.state.bk_color; }

int SetBkMode(DC& dc, int mode) {
    // An unknown mode returns 0 and leaves the current one in place.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(dc.state.bk_mode, static_cast<BkMode>(mode));
}
int GetBkMode(const DC& dc) { return dc.state.bk_mode; }

int SetPolyFillMode(DC& dc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(dc.state.fill_mode, static_cast<PolyFillMode>(mode));
}
int GetPolyFillMode(const DC& dc) { return dc.state.fill_mode; }

unsigned SetTextAlign(DC& dc, unsigned align) { return std::exchange(dc.state.text_align, align); }
unsigned GetTextAlign(const DC& dc) { return dc.state.text_align; }

bool SetMiterLimit(DC& dc, double limit, double* old) {
    // Written as a negated comparison so that NaN is refused too; infinity needs the second test.
    // On refusal neither the limit nor *old is touched.
    if (!(limit >= 1) || !std::isfinite(limit)) return false;
    if (old) *old = dc.state.miter_limit;
    dc.state.miter_limit = limit;
    return true;
}

// The old pen is handed back by value, so a caller can keep it and select it again later.
Pen SelectPen(DC& dc, const Pen& pen) { return std::exchange(dc.state.pen, pen); }
Brush SelectBrush(DC& dc, const Brush& brush) { return std::exchange(dc.state.brush, brush); }
void SetAntialias(DC& dc, bool on) { dc.antialias = on; }

}  // namespace pellix::gdi
