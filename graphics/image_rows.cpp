// The row loop: from the data sources to the driver, one row at a time.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "graphics/bbox_tracker.h"
#include "graphics/gstate.h"
#include "graphics/image.h"
#include "graphics/image_pass.h"
#include "graphics/image_tables.h"
#include "ps/content_limits.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

unsigned sample_at(const uint8_t* row, int64_t i, int bits) {
    if (bits == 8) return row[i];
    const int64_t bit = i * bits;
    const int shift = 8 - bits - static_cast<int>(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

void put_sample(uint8_t* row, int64_t i, int bits, unsigned v) {
    if (bits == 8) {
        row[i] = static_cast<uint8_t>(v);
        return;
    }
    const int64_t bit = i * bits;
    const int shift = 8 - bits - static_cast<int>(bit & 7);
    const unsigned mask = ((1u << bits) - 1) << shift;
    uint8_t& byte = row[bit >> 3];
    byte = static_cast<uint8_t>((byte & ~mask) | ((v << shift) & mask));
}

// The image's corners in device space; false for a singular ImageMatrix.
bool device_corners(const ImageRecord* image, float xs[4], float ys[4]) {
    Matrix inverse = image->ImageMatrix;
    if (Matrix_InvertChecked(&inverse) == MatrixInverse::Singular) return false;
    const float w = static_cast<float>(image->Width), h = static_cast<float>(image->Height);
    const float corner[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (int i = 0; i < 4; ++i) {
        xs[i] = corner[i][0];
        ys[i] = corner[i][1];
        Matrix_Transform(&inverse, &xs[i], &ys[i]);
        Matrix_Transform(&PS_GState.CTM, &xs[i], &ys[i]);
    }
    return true;
}

// With a clip path the image must reach into the clip box on both axes;
// an empty clip box hides everything.
bool visible(const float xs[4], const float ys[4]) {
    const GState& g = PS_GState;
    if (g.clip.count == 0) return true;
    const float* box = g.clip_box;
    if (box[2] <= box[0] || box[3] <= box[1]) return false;
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return *x1 >= box[0] && *x0 <= box[2] && *y1 >= box[1] && *y0 <= box[3];
}

struct RowLoop {
    ImageRecord* image;
    int n;         // components of a sample
    int bits;
    int64_t row_length;
    int64_t source_length;  // bytes of one source's row with several sources
    std::vector<uint8_t> row, converted;
    std::vector<std::vector<uint8_t>> parts;
    uint8_t tables[IMAGE_MAX_SOURCES][256];
    bool eof_reported = false;

    PSStream* source(int i) const { return PS_fileptr(image->source_files[i]); }

    // False when the data of several sources ended (the loop stops); one
    // source keeps the bytes it could not read from the previous row.
    bool read(int r) {
        if (image->sources == 1) {
            const int got = PS_read(source(0), reinterpret_cast<char*>(row.data()), static_cast<int>(row_length));
            if (got < row_length && !eof_reported) {
                char where[64];
                std::snprintf(where, sizeof where, "[%d] Row %d/%d", 0, r, image->Height);
                PS_Message("PS_image: Prematurely EOF at ", where);
                eof_reported = true;
            }
            return true;
        }
        for (int c = 0; c < image->sources; ++c) {
            const int got = PS_read(source(c), reinterpret_cast<char*>(parts[c].data()),
                                    static_cast<int>(source_length));
            if (got < source_length) {
                char where[80];
                const int column = static_cast<int>(static_cast<int64_t>(got) * 8 / bits);
                std::snprintf(where, sizeof where, "Row %d/%d, Col=%d(%d)/%d", r, image->Height, column, c,
                              image->Width);
                PS_Message("PS_image: Prematurely EOF at ", where);
                return false;
            }
        }
        for (int64_t x = 0; x < image->Width; ++x)
            for (int c = 0; c < n; ++c) put_sample(row.data(), x * n + c, bits, sample_at(parts[c].data(), x, bits));
        return true;
    }

    // The row as the driver asked for it; its length in *length.
    const uint8_t* convert(int64_t* length) {
        *length = row_length;
        // Inverted into a copy: a row cut short keeps the previous row's
        // bytes as they were read.
        if (image->ImageMask && image->polarity) {
            std::transform(row.begin(), row.end(), converted.begin(), [](uint8_t b) { return static_cast<uint8_t>(~b); });
            return converted.data();
        }
        if (!(image->conversion_flags & IMAGE_CONVERT_DECODE) || n == 1) return row.data();
        if (n != 3 && n != 4) {
            PS_Message("ERROR: ", "strange number of color components");
            return row.data();
        }
        const bool to_rgb = n == 4 && (image->conversion_flags & IMAGE_CONVERT_CMYK);
        const int out_n = to_rgb ? 3 : n;
        uint8_t* out = converted.data();
        for (int64_t x = 0; x < image->Width; ++x) {
            uint8_t d[4];
            for (int c = 0; c < n; ++c) d[c] = tables[c][sample_at(row.data(), x * n + c, bits)];
            for (int c = 0; c < out_n; ++c)
                *out++ = to_rgb ? static_cast<uint8_t>(255 - std::min(255, d[c] + d[3])) : d[c];
        }
        *length = image->Width * out_n;
        return converted.data();
    }
};

int32_t check_record(const ImageRecord* image, int n, int64_t* row_length) {
    if (image->color_space.family[0] == CS_PATTERN) return PSE_undefinedresult;
    const int bits = image->BitsPerComponent;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return PSE_rangecheck;
    if (image->Width < 0 || image->Height < 0) return PSE_rangecheck;
    if (n > IMAGE_MAX_SOURCES || image->sources < 1 || image->sources > IMAGE_MAX_SOURCES) return PSE_limitcheck;
    if (image->color_space.family[0] == CS_INDEXED && !image->ImageMask &&
        (image->color_space.hival < 0 || image->color_space.hival > 4095))
        return PSE_rangecheck;
    *row_length = (static_cast<int64_t>(bits) * image->Width * n + 7) / 8;
    // Counted in 64 bits so that no product wraps; what no page could show
    // is refused before a byte is read or allocated.
    if (static_cast<int64_t>(image->Width) * n > IMAGE_MAX_ROW_SAMPLES || *row_length * image->Height > IMAGE_MAX_BYTES)
        return PSE_limitcheck;
    return 0;
}

// The memory the image makes the program hold before the first byte of
// its data is read: the row buffers here, and every row the driver is
// handed (a raster driver keeps them all until Image_End; colour rows
// arrive with a byte per component). Asked of the gate document content
// allocates through, so that a file whose operands claim gigabytes gets
// VMerror instead of the allocation.
int32_t check_memory(const ImageRecord* image, int n, int64_t row_length) {
    const int64_t delivered = n > 1 ? static_cast<int64_t>(image->Width) * n : row_length;
    const int64_t buffers = 2 * std::max(row_length, delivered);
    return PS_ContentAllocCheck(static_cast<uint64_t>(delivered) * static_cast<uint64_t>(image->Height) +
                                static_cast<uint64_t>(buffers));
}

}  // namespace

int Image_Components(const ImageRecord* image) {
    return image->ImageMask ? 1 : image->color_space.components[0];
}

int32_t PS_image(ImageRecord* image, PSExecFrame* frame) {
    if (image->ImageMask) image->BitsPerComponent = 1;
    const int n = Image_Components(image);
    int64_t row_length = 0;
    if (int32_t e = check_record(image, n, &row_length)) return e;
    if (int32_t e = check_memory(image, n, row_length)) return e;
    float xs[4], ys[4];
    if (!device_corners(image, xs, ys)) return PSE_undefinedresult;
    image->first_stream = PS_fileptr(image->source_files[0]);

    RowLoop loop{image, n, image->BitsPerComponent, row_length, 0, {}, {}, {}, {}, false};
    std::vector<uint8_t> block;
    try {
        block.assign(IMAGE_COLOR_BLOCK, 0);
        loop.row.assign(static_cast<size_t>(row_length), 0);
        loop.converted.assign(static_cast<size_t>(n > 1 ? image->Width * int64_t{n} : row_length), 0);
        if (image->sources > 1) {
            loop.source_length = (static_cast<int64_t>(image->Width) * loop.bits + 7) / 8;
            loop.parts.assign(image->sources, std::vector<uint8_t>(static_cast<size_t>(loop.source_length)));
        }
    } catch (const std::bad_alloc&) {
        return PSE_limitcheck;
    }
    if (n == 1) {
        if (int32_t e = Image_FillPalette(image, block.data() + IMAGE_HEADER_BYTES, frame)) return e;
    } else {
        for (int c = 0; c < n; ++c) Image_DecodeTable(image, c, loop.tables[c]);
    }

    const bool shown = visible(xs, ys);
    if (BBox_AnyActive())
        for (int i = 0; i < 4; ++i) BBox_AddPoint(xs[i], ys[i]);

    const int kind = ImagePass_Kind(image);
    image->conversion_flags = 0;
    DeviceDriver* driver = PS_GState.driver;
    const bool begun = driver && shown;
    bool raw = false;
    if (begun && driver->Image_Begin) {
        void* hook = nullptr;
        raw = driver->Image_Begin(image, kind, &hook, block.data() + IMAGE_HEADER_BYTES) != 0 && kind != 0;
        if (raw) ImagePass_CopyTo(static_cast<PSStream*>(hook));
    }

    for (int r = 0; r < image->Height; ++r) {
        if (!loop.read(r)) break;
        if (!begun || raw) continue;
        int64_t length = 0;
        const uint8_t* delivered = loop.convert(&length);
        if (driver->Image_Data) driver->Image_Data(image, delivered, static_cast<int>(length));
    }

    if (raw) ImagePass_CopyTo(nullptr);
    if (begun && driver->Image_End) driver->Image_End(image, block.data(), n, 0, 0);
    return 0;
}
