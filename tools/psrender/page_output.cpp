#include "tools/psrender/page_output.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The surface is opaque (painted white first), so its premultiplied
// pixels are the colours themselves. Rows go out in blocks of about
// 256 KB through one buffer kept for the process: a write per row costs
// a call each, and a buffer of a whole page made for every page costs
// its zeroing and page faults on each of hundreds of pages.
bool write_ppm(cairo_surface_t* surface, const std::string& path, std::string* error) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    const int rows_per_block = row_bytes ? static_cast<int>(std::max<size_t>(1, (256 * 1024) / row_bytes)) : 1;
    // One byte more than the rows: each pixel is stored as four bytes,
    // the fourth overwritten by the next pixel.
    static std::vector<unsigned char> block;
    if (block.size() < row_bytes * rows_per_block + 1) block.resize(row_bytes * rows_per_block + 1);
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out && std::fprintf(out, "P6\n%d %d\n255\n", width, height) > 0;
    for (int first = 0; ok && first < height; first += rows_per_block) {
        const int rows = std::min(rows_per_block, height - first);
        unsigned char* to = block.data();
        for (int y = first; y < first + rows; ++y) {
            const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x, to += 3) {
                // 0xAARRGGBB turned into the bytes R, G, B, A.
                const uint32_t rgba = __builtin_bswap32(pixels[x] << 8);
                std::memcpy(to, &rgba, 4);
            }
        }
        const size_t bytes = row_bytes * rows;
        ok = std::fwrite(block.data(), 1, bytes, out) == bytes;
    }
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
