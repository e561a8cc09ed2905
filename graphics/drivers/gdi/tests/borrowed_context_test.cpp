// A borrowed cairo_t: its matrix on entry is our device space, its clip
// stays in force, and it is handed back as we found it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pellix::gdi
