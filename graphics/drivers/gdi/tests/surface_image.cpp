/*
 * Copies the cairo image surface of a device context into an RGB image and measures dark pixels on
 * it. The run lengths and the total count all rest on is_ink, so they share one threshold and one
 * treatment of the image edge.
 */
#include "graphics/drivers/gdi/tests/surface_image.h"

#include <cstdint>

namespace pellix::gdi::testing {

using image_compare::Image;

Image surface_image(const DeviceContext& dc) {
    cairo_surface_t* s = dc.image_surface();
    // Cairo may hold pending drawing, so it must be flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(s);
    Image image(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = row[x];  // opaque page: premultiplication changes nothing
            image.at(x, y) = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                              static_cast<std::uint8_t>(p)};
        }
    }
    return image;
}

bool is_ink(const Image& image, int x, int y) {
    // Outside counts as no ink, which ends the run loops at the border without checks of their
    // own.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const auto& p = image.at(x, y);
    // The sum must stay below 384: grey 127 gives 381 and is ink, grey 128 is not.
    return p.r + p.g + p.b < 3 * 128;
}

int ink_run_in_row(const Image& image, int x, int y) {
    if (!is_ink(image, x, y)) return 0;
    int left = x, right = x;
    while (is_ink(image, left - 1, y)) --left;
    while (is_ink(image, right + 1, y)) ++right;
    return right - left + 1;
}

int ink_run_in_column(const Image& image, int x, int y) {
    if (!is_ink(image, x, y)) return 0;
    int top = y, bottom = y;
    while (is_ink(image, x, top - 1)) --top;
    while (is_ink(image, x, bottom + 1)) ++bottom;
    return bottom - top + 1;
}

long ink_count(const Image& image) {
    long n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += is_ink(image, x, y);
    return n;
}

}  // namespace pellix::gdi::testing
