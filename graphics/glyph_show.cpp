#include "graphics/glyph_show.h"

#include <cmath>
#include <cstring>

#include "graphics/bbox_tracker.h"
#include "graphics/drivers/device_driver.h"
#include "graphics/font_charpath.h"
#include "graphics/glyph_cache.h"
#include "graphics/gstate.h"

namespace {

// Origins farther out than this (pixels) are left to the plain fill: the
// pixel arithmetic below stays well inside int.
constexpr double kFarthestOrigin = 1e7;

uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

Matrix without_translation(Matrix m) {
    m.tx = m.ty = 0;
    return m;
}

// The origin's pixel and its phase inside it, to the nearest phase step.
void split_origin(double at, int* pixel, uint8_t* phase) {
    const double steps = std::floor(at * GLYPH_PHASES + 0.5);
    const double whole = std::floor(steps / GLYPH_PHASES);
    *pixel = static_cast<int>(whole);
    *phase = static_cast<uint8_t>(steps - whole * GLYPH_PHASES);
}

// The glyph's outline built with its origin at the phase inside pixel
// (0, 0) under the glyph-to-pixel matrix alone, so that nothing of the
// glyph's position but its phase reaches the bitmap; set by the driver.
int32_t make_bitmap(FontRecord* r, const Matrix& glyph_to_pixels, const GlyphKey& key, const uint8_t* code,
                    int32_t glyph_name, GlyphBitmap* made) {
    GState& g = PS_GState;
    const Matrix user = g.CTM;
    const float start[2] = {g.point[0], g.point[1]};
    const float phase[2] = {static_cast<float>(key.phase[0]) / GLYPH_PHASES,
                            static_cast<float>(key.phase[1]) / GLYPH_PHASES};
    g.CTM = glyph_to_pixels;
    g.point[0] = phase[0];
    g.point[1] = phase[1];
    Matrix identity;
    Matrix_Identity(&identity);
    const int32_t error = Font_CharPath(r->dict, &identity, code, code ? 1 : 0, glyph_name);
    made->advance[0] = g.point[0] - phase[0];
    made->advance[1] = g.point[1] - phase[1];
    g.CTM = user;
    g.point[0] = start[0];
    g.point[1] = start[1];
    int32_t result = error;
    // A lone moveto paints nothing.
    if (!error && g.path.count > 1 && !g.driver->GlyphRaster(g.path.elements, g.path.count, made))
        result = GLYPH_SHOW_DECLINED;
    Path_Reset(&g.path);
    return result;
}

}  // namespace

bool GlyphShow_Possible(const FontRecord* r, Matrix* units_to_pixels) {
    const GState& g = PS_GState;
    const DeviceDriver* d = g.driver;
    if (!d || !d->GlyphSpace || !d->GlyphRaster || !d->GlyphPaint) return false;
    // Stroked fonts, patterns and trackers need the path itself; a
    // translated font matrix moves glyphs by more than a phase.
    if (r->stroke_width >= 0 || g.color_space.family[0] == CS_PATTERN || BBox_AnyActive()) return false;
    if (g.font_matrix.tx != 0 || g.font_matrix.ty != 0) return false;
    return d->GlyphSpace(units_to_pixels) != 0;
}

int32_t GlyphShow_Paint(FontRecord* r, const Matrix& units_to_pixels, const uint8_t* code, int32_t glyph_name) {
    GState& g = PS_GState;
    const double ox = g.point[0] * static_cast<double>(units_to_pixels.a) +
                      g.point[1] * static_cast<double>(units_to_pixels.c) + units_to_pixels.tx;
    const double oy = g.point[0] * static_cast<double>(units_to_pixels.b) +
                      g.point[1] * static_cast<double>(units_to_pixels.d) + units_to_pixels.ty;
    if (!(std::fabs(ox) < kFarthestOrigin && std::fabs(oy) < kFarthestOrigin)) return GLYPH_SHOW_DECLINED;

    // Glyph space to pixels: the font matrix, then the CTM, then the
    // device's own map, translations left out.
    Matrix units_to_pixels_2x2 = without_translation(units_to_pixels);
    const Matrix ctm = without_translation(g.CTM);
    Matrix_Concat(&units_to_pixels_2x2, &ctm);
    Matrix glyph_to_pixels = units_to_pixels_2x2;
    const Matrix font_matrix = without_translation(g.font_matrix);
    Matrix_Concat(&glyph_to_pixels, &font_matrix);

    GlyphKey key{};
    key.font = r->glyph_cache_id;
    key.glyph = code ? *code : 256 + glyph_name;
    key.matrix[0] = bits_of(glyph_to_pixels.a);
    key.matrix[1] = bits_of(glyph_to_pixels.b);
    key.matrix[2] = bits_of(glyph_to_pixels.c);
    key.matrix[3] = bits_of(glyph_to_pixels.d);
    int pixel[2];
    split_origin(ox, &pixel[0], &key.phase[0]);
    split_origin(oy, &pixel[1], &key.phase[1]);

    const GlyphBitmap* bitmap = GlyphCache_Find(key);
    GlyphBitmap made;
    if (!bitmap) {
        if (int32_t result = make_bitmap(r, glyph_to_pixels, key, code, glyph_name, &made)) return result;
        bitmap = GlyphCache_Keep(key, &made);
    }
    if (bitmap->width > 0) g.driver->GlyphPaint(bitmap, pixel[0], pixel[1]);
    float dx = bitmap->advance[0], dy = bitmap->advance[1];
    Matrix_IDTransform(&units_to_pixels, &dx, &dy);
    g.point[0] += dx;
    g.point[1] += dy;
    return 0;
}
