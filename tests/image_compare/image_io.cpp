/*
 * Converts between image files and the 8-bit RGB Image, parsing PNM by hand and leaving PNG to
 * libpng's simplified API. read_image looks at the signature and hands the path to one of the two
 * readers. Both readers check the announced size before they allocate pixels and assign *out only
 * once everything has been read, so a failed read leaves the caller's image as it was.
 */
#include "tests/image_compare/image_io.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

namespace pellix::image_compare {

namespace {

// Lets unique_ptr close the file on every return path; unique_ptr does not call its deleter for a
// null pointer, so a failed fopen needs no special case.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Largest image read: a 600 dpi A3 page fits, a hostile header does not
// get a terabyte allocated.
constexpr long long kMaxPixels = 1LL << 27;

// Returns false so that callers can report and leave in one statement. A null `error` is allowed
// and drops the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The header numbers of a PNM file, skipping white space and # comments.
bool read_pnm_number(std::istream& in, long* value) {
    int c = in.get();
    while (c != EOF && (std::isspace(c) || c == '#')) {
        // A comment runs to the end of its line; the next character read may again be white space
        // or start another comment.
        if (c == '#')
            while (c != EOF && c != '\n') c = in.get();
        c = in.get();
    }
    if (c == EOF || !std::isdigit(c)) return false;
    long v = 0;
    while (c != EOF && std::isdigit(c)) {
        v = v * 10 + (c - '0');
        // The cap is checked after each digit, so `v` cannot overflow however long the number is.
        // 1000000 itself still passes.
        if (v > 1000000) return false;
        c = in.get();
    }
    *value = v;
    return true;  // the single white space after the number is consumed
}

}  // namespace

bool read_ppm(const std::string& path, Image* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot open " + path);
    char magic[2];
    if (!in.read(magic, 2) || magic[0] != 'P' || (magic[1] != '6' && magic[1] != '5'))
        return fail(error, path + ": not a binary PPM or PGM file");
    long w = 0, h = 0, maxval = 0;
    if (!read_pnm_number(in, &w) || !read_pnm_number(in, &h) || !read_pnm_number(in, &maxval) ||
        w <= 0 || h <= 0 || maxval <= 0 || maxval > 65535)
        return fail(error, path + ": bad PNM header");
    // P6 holds three samples per pixel, P5 one. A maxval above 255 means two bytes per sample,
    // high byte first.
    int channels = magic[1] == '6' ? 3 : 1;
    int sample_bytes = maxval > 255 ? 2 : 1;
    // Widened before multiplying: two sides of 1000000 give 10^12, which a 32-bit long could not
    // hold.
    if (static_cast<long long>(w) * h > kMaxPixels) return fail(error, path + ": image too large");
    // The header must not promise more pixels than the file holds.
    std::streampos data_start = in.tellg();
    // Seeking to the end and back measures the bytes after the header, so a tiny file with a large
    // header fails before the image is allocated.
    in.seekg(0, std::ios::end);
    long long available = static_cast<long long>(in.tellg() - data_start);
    in.seekg(data_start);
    if (available < static_cast<long long>(w) * h * channels * sample_bytes)
        return fail(error, path + ": pixel data cut short");
    Image image(static_cast<int>(w), static_cast<int>(h));
    if (channels == 3 && maxval == 255) {
        // The samples are the pixels' own bytes.
        static_assert(sizeof(Rgb) == 3);
        if (!in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(w * h * 3)))
            return fail(error, path + ": pixel data cut short");
        *out = std::move(image);
        return true;
    }
    // Other depths and grey go through a buffer of one row, as their samples must be rescaled or
    // repeated.
    std::vector<unsigned char> row(static_cast<std::size_t>(w * channels * sample_bytes));
    for (long y = 0; y < h; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
            return fail(error, path + ": pixel data cut short");
        for (long x = 0; x < w; ++x) {
            unsigned v[3];
            for (int c = 0; c < channels; ++c) {
                std::size_t i = static_cast<std::size_t>((x * channels + c) * sample_bytes);
                unsigned s = sample_bytes == 2 ? (row[i] << 8 | row[i + 1]) : row[i];
                // Scales 0..maxval to 0..255, rounding to nearest by adding half of maxval first.
                // With maxval 65535, a sample of 32768 gives (8355840 + 32767) / 65535 = 128.
                v[c] = static_cast<unsigned>((s * 255 + static_cast<unsigned long>(maxval) / 2) /
                                             static_cast<unsigned long>(maxval));
            }
            // Grey becomes RGB by repeating its one sample.
            if (channels == 1) v[1] = v[2] = v[0];
            image.at(static_cast<int>(x), static_cast<int>(y)) = {
                static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                static_cast<std::uint8_t>(v[2])};
        }
    }
    *out = std::move(image);
    return true;
}

bool write_ppm(const std::string& path, const Image& image, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return fail(error, "cannot create " + path);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (const Rgb& p : image.pixels) {
        const char bytes[3] = {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
        out.write(bytes, 3);
    }
    if (!out) return fail(error, "cannot write " + path);
    return true;
}

bool read_png(const std::string& path, Image* out, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return fail(error, path + ": " + png.message);
    // The header is known here but no pixels are decoded yet. Leaving now needs png_image_free,
    // because a successful begin leaves libpng's read state allocated.
    if (static_cast<long long>(png.width) * png.height > kMaxPixels) {
        png_image_free(&png);
        return fail(error, path + ": image too large");
    }
    // Set after the begin call, which fills `format` with the file's own; the buffer size below is
    // computed from this new value.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(png));
    png_color white{255, 255, 255};
    // The background colour is what transparent pixels are blended with, since the requested
    // format has no alpha. A row stride of 0 means rows packed without padding, which the 3 * i
    // indexing below relies on.
    if (!png_image_finish_read(&png, &white, buffer.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return fail(error, path + ": " + message);
    }
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = {buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]};
    *out = std::move(image);
    return true;
}

bool write_png(const std::string& path, const Image& image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The files are the tests' evidence, written far more often than read.
    png.flags = PNG_IMAGE_FLAG_FAST;
    std::vector<png_byte> buffer;
    buffer.reserve(image.pixels.size() * 3);
    for (const Rgb& p : image.pixels) {
        buffer.push_back(p.r);
        buffer.push_back(p.g);
        buffer.push_back(p.b);
    }
    // The first 0 says the samples are 8-bit already, the second that the rows are packed, as the
    // loop above lays them out.
    if (!png_image_write_to_file(&png, path.c_str(), 0, buffer.data(), 0, nullptr))
        return fail(error, path + ": " + png.message);
    return true;
}

bool read_image(const std::string& path, Image* out, std::string* error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return fail(error, "cannot open " + path);
    unsigned char head[8] = {};
    // A file shorter than 8 bytes cannot be a PNG and goes to the PPM reader, whose message then
    // describes it. The readers open the path again themselves, so this handle's position does not
    // matter.
    std::size_t n = std::fread(head, 1, sizeof head, f.get());
    if (n == 8 && png_sig_cmp(head, 0, 8) == 0) return read_png(path, out, error);
    return read_ppm(path, out, error);
}

}  // namespace pellix::image_compare
