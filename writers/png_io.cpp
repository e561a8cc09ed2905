/*
 * Writes an uncompressed bitmap held in memory to a PNG file through libpng, either in its own
 * colour model or as RGBA with a range of colours made transparent. Both writers let start() check
 * the header, point rows into the caller's pixels and open the file, and only then set the jump
 * point to which libpng returns on an error. PngJob holds what has to be released, so every exit
 * goes through close(), whose result also decides whether success is reported.
 */
#include "writers/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Laid over the palette bytes, so field order and the 4-byte size must stay.
struct Rgbq {
    uint8_t blue, green, red, reserved;
};

// What both writers share: the checked header, the rows top-down, the
// open file and libpng's structures. Everything is released by close().
struct PngJob {
    BitmapInfoHeader header{};
    const Rgbq* palette = nullptr;
    int width = 0, height = 0;
    // The array is the job's own; the rows it points to stay the caller's.
    png_bytep* rows = nullptr;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    // False when the file's last bytes did not reach it (errno says why).
    bool close() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        png = nullptr;
        info = nullptr;
        // fclose flushes the last buffered bytes, so a full disk may show up only here.
        const bool written = !file || std::fclose(file) == 0;
        // Kept across the free, which may change errno.
        const int error = errno;
        file = nullptr;
        std::free(rows);
        rows = nullptr;
        errno = error;
        return written;
    }
};

size_t row_bytes(const BitmapInfoHeader& h) {
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, 12 bytes.
    return (static_cast<size_t>(h.bit_count) * static_cast<size_t>(h.width) + 31) / 32 * 4;
}

// Steps 1 to 3 of both writers, up to the point where libpng may fail.
int start(PngJob* job, const uint8_t* dib, const uint8_t* pixels, const char* path) {
    // Copied because dib need not be aligned for the header's fields.
    std::memcpy(&job->header, dib, sizeof job->header);
    const BitmapInfoHeader& h = job->header;
    job->palette = reinterpret_cast<const Rgbq*>(dib + sizeof(BitmapInfoHeader));
    // A failed return leaves what was made so far in the job, so the caller must still run
    // close().
    if (h.planes != 1 || h.compression != 0 || h.height == 0 || h.width <= 0) return PNGIO_NOT_PLAIN;
    if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24) return PNGIO_BAD_BIT_COUNT;
    job->width = h.width;
    job->height = h.height > 0 ? h.height : -h.height;
    job->rows = static_cast<png_bytep*>(std::calloc(static_cast<size_t>(job->height), sizeof(png_bytep)));
    if (!job->rows) return PNGIO_NO_MEMORY;
    const size_t stride = row_bytes(h);
    for (int r = 0; r < job->height; ++r) {
        // PNG wants the top row first: with height 3, row 0 is stored row 2; with height -3 it is
        // stored row 0.
        const int stored = h.height > 0 ? job->height - 1 - r : r;
        job->rows[r] = const_cast<png_bytep>(pixels + stride * static_cast<size_t>(stored));
    }
    // Opened after the checks, so a rejected bitmap does not truncate an existing file.
    job->file = std::fopen(path, "wb");
    if (!job->file) return PNGIO_CANT_CREATE;
    // libpng refuses a version string of another minor release, so the
    // one it was built with is passed.
    job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (job->png) job->info = png_create_info_struct(job->png);
    if (!job->png || !job->info) return PNGIO_NO_LIBPNG;
    return PNGIO_OK;
}

int palette_size(const PngJob& job, int depth) {
    const int all = 1 << depth;
    const uint32_t used = job.header.colors_used;
    // At depth 4, a count of 10 gives 10, while 0 or 20 gives the full 16.
    return used == 0 || used > static_cast<uint32_t>(all) ? all : static_cast<int>(used);
}

uint8_t index_at(const uint8_t* row, int x, int bits) {
    if (bits == 8) return row[x];
    // The left pixel is in the high half: 0xA3 holds index 10, then 3.
    if (bits == 4) return x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4;
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

bool within(uint8_t v, uint32_t low, uint32_t high, int shift) {
    return v >= ((low >> shift) & 0xFF) && v <= ((high >> shift) & 0xFF);
}

void alpha_row(const PngJob& job, const uint8_t* row, uint32_t low, uint32_t high, uint8_t* out) {
    const int bits = job.header.bit_count;
    for (int x = 0; x < job.width; ++x, out += 4) {
        if (bits == 24) {
            const uint8_t* p = row + 3 * x;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            // Channels are tested one by one, not as a packed number: between 0x101010 and
            // 0x202020, 0x150515 stays opaque because its green, 0x05, is too low.
            const bool clear = within(out[0], low, high, 0) && within(out[1], low, high, 8) && within(out[2], low, high, 16);
            out[3] = clear ? 0 : 255;
        } else {
            const uint8_t i = index_at(row, x, bits);
            const Rgbq& c = job.palette[i];
            out[0] = c.red;
            out[1] = c.green;
            out[2] = c.blue;
            // Here the range is over indexes, whatever their colours; low above high matches
            // nothing.
            out[3] = i >= low && i <= high ? 0 : 255;
        }
    }
}

}  // namespace

int PNGIO_WriteDIB(const uint8_t* dib, const uint8_t* pixels, const char* path) {
    PngJob job;
    if (int result = start(&job, dib, pixels, path)) {
        job.close();
        return result;
    }
    // Volatile because it is assigned after setjmp and read after a longjmp, when a plain local
    // could have lost its value.
    png_colorp volatile colors = nullptr;
    if (setjmp(png_jmpbuf(job.png))) {
        if (colors) png_free(job.png, colors);
        job.close();
        return PNGIO_WRITE_ERROR;
    }
    png_init_io(job.png, job.file);
    const int bits = job.header.bit_count;
    const int depth = bits == 24 ? 8 : bits;
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), depth,
                 bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (bits != 24) {
        const int n = palette_size(job, depth);
        // png_malloc does not return null on failure; it jumps to the handler above.
        colors = static_cast<png_colorp>(png_malloc(job.png, sizeof(png_color) * static_cast<size_t>(n)));
        for (int i = 0; i < n; ++i) colors[i] = png_color{job.palette[i].red, job.palette[i].green, job.palette[i].blue};
        png_set_PLTE(job.png, job.info, colors, n);
    }
    png_write_info(job.png, job.info);
    // Rows go out straight from the bitmap, whose 24-bit pixels are blue first; palette rows are
    // unaffected.
    png_set_bgr(job.png);
    png_write_image(job.png, job.rows);
    png_write_end(job.png, job.info);
    // Must precede close(), which destroys the structure png_free needs.
    if (colors) png_free(job.png, colors);
    return job.close() ? PNGIO_OK : PNGIO_WRITE_ERROR;
}

int PNGIO_WriteDIBAlpha(const uint8_t* dib, const uint8_t* pixels, uint32_t low, uint32_t high, const char* path) {
    PngJob job;
    if (int result = start(&job, dib, pixels, path)) {
        job.close();
        return result;
    }
    uint8_t* volatile converted = nullptr;
    if (setjmp(png_jmpbuf(job.png))) {
        std::free(converted);
        job.close();
        return PNGIO_WRITE_ERROR;
    }
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    // One row's buffer serves the whole image, as libpng is done with it when png_write_row
    // returns.
    converted = static_cast<uint8_t*>(std::malloc(4 * static_cast<size_t>(job.width)));
    if (!converted) {
        job.close();
        return PNGIO_NO_MEMORY;
    }
    for (int r = 0; r < job.height; ++r) {
        // Puts red first itself, so png_set_bgr is not needed here.
        alpha_row(job, job.rows[r], low, high, converted);
        png_write_row(job.png, converted);
    }
    png_write_end(job.png, job.info);
    std::free(converted);
    return job.close() ? PNGIO_OK : PNGIO_WRITE_ERROR;
}
