#include "tools/psrender/page_output.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

// A page file in the run's staging folder: made afresh (never written
// through a link of that name), every write checked, and its close too.
class PageFile {
public:
    ~PageFile() {
        if (fd_ >= 0) close(fd_);
    }
    bool Open(const std::string& path, mode_t mode) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd_ >= 0 && fchmod(fd_, mode) == 0;
    }
    bool Write(const void* bytes, size_t count) { return pellix::platform::write_all(fd_, bytes, count); }
    // The page's writeback starts now: the run's one sync at its end
    // then waits for little.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        pellix::platform::start_writeback(fd);
        return close(fd) == 0;
    }

private:
    int fd_ = -1;
};

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The surface is opaque (painted white first), so its premultiplied
// pixels are the colours themselves. Rows go out in blocks of about
// 256 KB through one buffer kept for the process: a write per row costs
// a call each, and a buffer of a whole page made for every page costs
// its zeroing and page faults on each of hundreds of pages.
bool write_ppm(cairo_surface_t* surface, const std::string& path, mode_t mode, std::string* why) {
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
    PageFile out;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bool ok = out.Open(path, mode) && out.Write(header.data(), header.size());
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
        ok = out.Write(block.data(), bytes);
    }
    ok = ok && out.Close();
    if (!ok) *why = pellix::platform::failure_cause(errno);
    return ok;
}

// A row of the surface as the bytes R, G, B, A with the colours no longer
// premultiplied, rounded as cairo's own PNG writer rounds them, so a page
// reads back the same whichever writer made it.
void straight_rgba_row(const uint32_t* pixels, int width, unsigned char* to) {
    for (int x = 0; x < width; ++x, to += 4) {
        const uint32_t p = pixels[x];
        const uint32_t alpha = p >> 24;
        if (alpha == 255) {
            // 0xAARRGGBB turned into the bytes R, G, B, A.
            const uint32_t rgba = __builtin_bswap32((p << 8) | alpha);
            std::memcpy(to, &rgba, 4);
        } else if (alpha == 0) {
            std::memset(to, 0, 4);
        } else {
            to[0] = static_cast<unsigned char>((((p >> 16) & 0xFF) * 255 + alpha / 2) / alpha);
            to[1] = static_cast<unsigned char>((((p >> 8) & 0xFF) * 255 + alpha / 2) / alpha);
            to[2] = static_cast<unsigned char>(((p & 0xFF) * 255 + alpha / 2) / alpha);
            to[3] = static_cast<unsigned char>(alpha);
        }
    }
}

// The pixels and chunks of cairo's PNG writer (8-bit RGBA, a white bKGD),
// compressed for speed: no row filter and zlib's level 1 with run-length
// matches only. A page is mostly long runs of one colour, which that finds
// at a small part of the cost of the default filter trials and level; the
// files come out about half as large again. False when libpng fails.
void write_png_bytes(png_structp png, png_bytep bytes, png_size_t count) {
    if (!static_cast<PageFile*>(png_get_io_ptr(png))->Write(bytes, count))
        png_error(png, "write failed");
}

void flush_nothing(png_structp) {}

bool emit_png(png_structp png, png_infop info, PageFile* out, cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    static std::vector<unsigned char> row;
    row.resize(static_cast<size_t>(width) * 4);
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, write_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 white{};
    white.red = white.green = white.blue = white.gray = 255;
    png_set_bKGD(png, info, &white);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        straight_rgba_row(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), width, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}

bool write_png(cairo_surface_t* surface, const std::string& path, mode_t mode, std::string* why) {
    cairo_surface_flush(surface);
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        *why = "the page is no 32-bit image";
        return false;
    }
    PageFile out;
    if (!out.Open(path, mode)) {
        *why = pellix::platform::failure_cause(errno);
        return false;
    }
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && emit_png(png, info, &out, surface);
    const int error = errno;
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    errno = error;
    ok = ok && out.Close();
    if (!ok) *why = errno ? pellix::platform::failure_cause(errno) : "libpng failed";
    return ok;
}

}  // namespace

PageFormat PageFormat_Of(const std::string& path) {
    if (ends_with(path, ".png")) return PageFormat::png;
    if (ends_with(path, ".ppm")) return PageFormat::ppm;
    return PageFormat::unknown;
}

bool Page_Write(cairo_surface_t* surface, const std::string& path, PageFormat format, mode_t mode, std::string* why) {
    if (format == PageFormat::ppm) return write_ppm(surface, path, mode, why);
    if (format != PageFormat::png) {
        *why = "the output must end in .png or .ppm";
        return false;
    }
    return write_png(surface, path, mode, why);
}
