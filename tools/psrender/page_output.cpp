#include "tools/psrender/page_output.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The surface is opaque (painted white first), so its premultiplied
// pixels are the colours themselves. The page goes out in one write: a
// document of many pages writes hundreds of megabytes.
bool write_ppm(cairo_surface_t* surface, const std::string& path, std::string* error) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    char header[64];
    const int header_size = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> image(static_cast<size_t>(header_size) + static_cast<size_t>(width) * height * 3);
    std::memcpy(image.data(), header, static_cast<size_t>(header_size));
    unsigned char* to = image.data() + header_size;
    for (int y = 0; y < height; ++y) {
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, to += 3) {
            to[0] = static_cast<unsigned char>(pixels[x] >> 16);
            to[1] = static_cast<unsigned char>(pixels[x] >> 8);
            to[2] = static_cast<unsigned char>(pixels[x]);
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out && std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

}  // namespace

PageFormat PageFormat_Of(const std::string& path) {
    if (ends_with(path, ".png")) return PageFormat::png;
    if (ends_with(path, ".ppm")) return PageFormat::ppm;
    return PageFormat::unknown;
}

bool Page_Write(cairo_surface_t* surface, const std::string& path, PageFormat format, std::string* error) {
    if (format == PageFormat::ppm) return write_ppm(surface, path, error);
    if (format != PageFormat::png) {
        *error = "the output must end in .png or .ppm: " + path;
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
}
