// A borrowed cairo_t: its matrix on entry is our device space, its clip
// stays in force, and it is handed back as we found it.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

image_compare::Image image_of(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    image_compare::Image image(cairo_image_surface_get_width(surface),
                               cairo_image_surface_get_height(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            auto p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            image.at(x, y) = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                              static_cast<std::uint8_t>(p)};
        }
    return image;
}

TEST(BorrowedContext, DrawsInItsSpaceWithinItsClipAndRestoresIt) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 10, 5);  // the owner scrolled the window
    cairo_rectangle(cr, 0, 0, 20, 20);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);

    {
        auto dc = DeviceContext::attach(cr, 20, 20);
        SelectBrush(*dc, CreateSolidBrush(rgb(0, 0, 0)));
        BeginPath(*dc);
        MoveToEx(*dc, -100, -100);
        LineTo(*dc, 100, -100);
        LineTo(*dc, 100, 10);
        LineTo(*dc, -100, 10);
        EndPath(*dc);
        FillPath(*dc);
        Region corner({{15, 15, 100, 100}});
        SelectClipRgn(*dc, &corner);
        SelectPen(*dc, *CreatePen(PS_SOLID, 0, rgb(0, 0, 0)));
        MoveToEx(*dc, 0, 17);
        LineTo(*dc, 100, 17);
    }

    image_compare::Image image = image_of(surface);
    using testing::is_ink;
    EXPECT_TRUE(is_ink(image, 10, 5));
    EXPECT_TRUE(is_ink(image, 29, 14));
    EXPECT_FALSE(is_ink(image, 9, 5)) << "outside the owner's clip";
    EXPECT_FALSE(is_ink(image, 30, 5));
    EXPECT_FALSE(is_ink(image, 10, 15));
    EXPECT_TRUE(is_ink(image, 25, 22)) << "the line inside our clip";
    EXPECT_FALSE(is_ink(image, 20, 22)) << "the line outside our clip";
    EXPECT_FALSE(is_ink(image, 32, 22));

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 5);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2 - x1, 20);
    double r, g, b, a;
    EXPECT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// How the owner hands over its context.
struct Owner {
    const char* name;
    double dx, dy;   // its translation
    double clip[4];  // x y width height of its clip in its space; width 0: none
};

// Glyphs painted on a borrowed image are set into its pixels where that
// is the same (whole-pixel offsets, the owner's clip whole pixels): they
// must look exactly as cairo composites them, the owner's and our clip
// and its translation honoured. cairo is made to do it by painting into a
// group first, which the pixels cannot be set on.
TEST(BorrowedContext, GlyphsLookAsCairoPaintsThem) {
    constexpr int kSide = 60;
    // A glyph with a hole: rows of 0 and 255.
    std::vector<uint8_t> alpha(12 * 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 12; ++x) alpha[y * 12 + x] = (x < 3 || x > 8 || y < 2 || y > 11) ? 255 : 0;
    const Owner owners[] = {
        {"unmoved, unclipped", 0, 0, {0, 0, 0, 0}},
        {"scrolled", 7, 5, {0, 0, 0, 0}},
        {"scrolled back", -9, -4, {0, 0, 0, 0}},
        {"clipped", 3, 2, {10, 12, 30, 25}},
        {"half a pixel on", 0.5, 0, {0, 0, 0, 0}},
    };
    auto paint = [&](const Owner& owner, bool through_cairo) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 0.9);
        cairo_paint(cr);
        cairo_translate(cr, owner.dx, owner.dy);
        if (owner.clip[2] > 0) {
            cairo_rectangle(cr, owner.clip[0], owner.clip[1], owner.clip[2], owner.clip[3]);
            cairo_clip(cr);
        }
        if (through_cairo) cairo_push_group(cr);
        {
            auto dc = DeviceContext::attach(cr, kSide, kSide);
            SelectBrush(*dc, CreateSolidBrush(rgb(20, 40, 160)));
            for (int x : {-6, 4, 20, 33, 52}) PaintGlyphCoverage(*dc, alpha.data(), 12, 12, 14, x, x / 2 + 3);
            Region ours({{0, 30, 25, 20}});
            SelectClipRgn(*dc, &ours);
            for (int x : {2, 18}) PaintGlyphCoverage(*dc, alpha.data(), 12, 12, 14, x, 33);
        }
        if (through_cairo) {
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        image_compare::Image image = image_of(surface);
        cairo_surface_destroy(surface);
        return image;
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        const image_compare::Image set = paint(owner, false), composited = paint(owner, true);
        long wrong = 0, ink = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                wrong += !(set.at(x, y) == composited.at(x, y));
                ink += testing::is_ink(composited, x, y);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ink, 100) << "glyphs were painted";
    }
}

// An image of two pixels a unit (a display scaled up): a glyph covers
// twice its size in pixels, where cairo puts it, not its own size at its
// unscaled place.
TEST(BorrowedContext, GlyphsOnAScaledImageAreScaled) {
    const std::vector<uint8_t> alpha(8 * 8, 255);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
    cairo_surface_set_device_scale(surface, 2, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
        auto dc = DeviceContext::attach(cr, 30, 30);
        SelectBrush(*dc, CreateSolidBrush(rgb(0, 0, 0)));
        PaintGlyphCoverage(*dc, alpha.data(), 8, 8, 8, 10, 10);
    }
    cairo_destroy(cr);
    const image_compare::Image image = image_of(surface);
    cairo_surface_destroy(surface);
    EXPECT_TRUE(testing::is_ink(image, 21, 21));
    EXPECT_TRUE(testing::is_ink(image, 34, 34));
    EXPECT_EQ(testing::ink_count(image), 16 * 16);
}

}  // namespace
}  // namespace pellix::gdi
