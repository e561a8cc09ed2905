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
// pixels are the colours themselves.
bool write_ppm(cairo_surface_t* surface, const std::string& path, std::string* error) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    const bool ok = std::fclose(out) == 0;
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
