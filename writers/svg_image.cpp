// Images in SVG: the rows are collected into a device-independent bitmap,
// stored as a PNG file beside the page (an image equal to an earlier one
// of the document reuses that file) and referred to by an <image>.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/png_io.h"
#include "writers/svg_features.h"

namespace {

bool palette_image(const ImageRecord* image) { return Image_Components(image) == 1; }

// Bits of a stored sample: 2-bit samples are widened to 4, which a
// bitmap can hold.
int stored_bits(const ImageRecord* image) {
    if (!palette_image(image)) return 24;
    return image->BitsPerComponent == 2 ? 4 : image->BitsPerComponent;
}

int64_t stride_of(const ImageRecord* image) {
    return (static_cast<int64_t>(stored_bits(image)) * image->Width + 31) / 32 * 4;
}

std::string image_path(int number) {
    std::string path = PDFWrite.output_path ? PDFWrite.output_path : "";
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find_first_of("/\\", dot) == std::string::npos) path.erase(dot);
    return path + "_x" + std::to_string(number) + ".png";
}

const char* without_folder(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool read_bytes(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The transparent range for the colour-key writer: palette indexes, or
// for RGB rows the key's samples as bytes (red low, blue high).
bool key_range(const ImageRecord* image, uint32_t* low, uint32_t* high) {
    if (image->ImageMask) {
        *low = *high = 1;
        return true;
    }
    if (image->ImageType != 4) return false;
    const int n = Image_Components(image);
    if (n == 1) {
        int lo, hi;
        if (!Image_MaskRange(image, 0, &lo, &hi)) return false;
        *low = static_cast<uint32_t>(lo);
        *high = static_cast<uint32_t>(hi);
        return true;
    }
    if (n != 3) return false;
    const int top = (1 << image->BitsPerComponent) - 1;
    *low = *high = 0;
    for (int c = 0; c < 3; ++c) {
        int lo, hi;
        if (!Image_MaskRange(image, c, &lo, &hi)) return false;
        *low |= static_cast<uint32_t>(lo * 255 / top) << (8 * c);
        *high |= static_cast<uint32_t>(hi * 255 / top) << (8 * c);
    }
    return true;
}

void fill_header(const ImageRecord* image, uint8_t* block) {
    BitmapInfoHeader h{};
    h.size = sizeof h;
    h.width = image->Width;
    h.height = image->Height;
    h.planes = 1;
    h.bit_count = static_cast<uint16_t>(stored_bits(image));
    h.size_image = static_cast<uint32_t>(PDFWrite.image.stride) * static_cast<uint32_t>(image->Height);
    h.x_pels_per_meter = h.y_pels_per_meter = 300;
    h.colors_used = palette_image(image) ? 1u << h.bit_count : 0;
    std::memcpy(block, &h, sizeof h);
}

// Writes one PNG file of the document's images: `write` makes the file
// at the path it is given (a PNGIO result). The file's name, or empty
// when none was written.
template <typename Write>
std::string store_png(Write write) {
    PDFWriteState& w = PDFWrite;
    const int number = ++w.image_counter;
    std::string path = image_path(number);
    const int result = write(path.c_str());
    const int cause = errno;
    // An image the disk did not take leaves its page incomplete.
    if (result == PNGIO_CANT_CREATE || result == PNGIO_WRITE_ERROR) PDFWrite_OutputFailed(path, cause);
    if (result != PNGIO_OK) {
        char code[16];
        std::snprintf(code, sizeof code, "%d", result);
        PS_Message("PNGIO ERROR: ", code);
        --w.image_counter;
        return "";
    }
    std::string bytes;
    if (!read_bytes(path, &bytes)) {
        PS_Message("SVGWrite-image Warning: Can't get size of file: ", path.c_str());
        return path;
    }
    // An image drawn again (a logo on every page) shares the first file.
    for (int earlier = number - 1; earlier >= 1; --earlier) {
        const std::string other = image_path(earlier);
        std::string other_bytes;
        if (!read_bytes(other, &other_bytes) || other_bytes != bytes) continue;
        // The writer's own file of a moment ago, written as the writer
        // writes its files, not through the gate of what a document may
        // touch (a document running safe may delete nothing).
        std::remove(path.c_str());
        --w.image_counter;
        return other;
    }
    return path;
}

// The PNG file of the image: its name, or empty when none was written.
std::string write_png(const ImageRecord* image, uint8_t* block) {
    uint8_t* entry1 = block + IMAGE_HEADER_BYTES + 4;
    if (image->ImageMask) {
        const PackedColor back = PS_GState.background;
        const uint8_t entry[4] = {static_cast<uint8_t>(Color_Blue(back)), static_cast<uint8_t>(Color_Green(back)),
                                 static_cast<uint8_t>(Color_Red(back)), 0};
        std::memcpy(entry1, entry, 4);
    }
    uint32_t low = 0, high = 0;
    const bool keyed = key_range(image, &low, &high);
    const uint8_t* bitmap = PDFWrite.image.bitmap;
    std::string file = store_png([&](const char* path) {
        return keyed ? PNGIO_WriteDIBAlpha(block, bitmap, low, high, path) : PNGIO_WriteDIB(block, bitmap, path);
    });
    if (image->ImageMask) std::memset(entry1, 0, 4);
    return file;
}

// ImageType 3's mask as a PNG file of one bit whose samples that show the
// image are white and the others black: an SVG luminance mask. Its name,
// or empty when none was written.
std::string write_mask_png(const ImageMaskPlane& plane) {
    const int64_t stride = (static_cast<int64_t>(plane.Width) + 31) / 32 * 4;
    std::vector<uint8_t> bitmap(static_cast<size_t>(stride * plane.Height));
    const size_t row_bytes = (static_cast<size_t>(plane.Width) + 7) / 8;
    for (int32_t row = 0; row < plane.Height; ++row)
        std::memcpy(bitmap.data() + row * stride, plane.bits.data() + row * plane.stride, row_bytes);
    uint8_t block[IMAGE_HEADER_BYTES + 8] = {};
    BitmapInfoHeader h{};
    h.size = sizeof h;
    h.width = plane.Width;
    h.height = plane.Height;
    h.planes = 1;
    h.bit_count = 1;
    h.size_image = static_cast<uint32_t>(stride * plane.Height);
    h.x_pels_per_meter = h.y_pels_per_meter = 300;
    h.colors_used = 2;
    std::memcpy(block, &h, sizeof h);
    // Samples of 0 show the image; Decode [1 0] turns that round.
    std::memset(block + IMAGE_HEADER_BYTES + (plane.inverted ? 4 : 0), 255, 3);
    return store_png([&](const char* path) { return PNGIO_WriteDIB(block, bitmap.data(), path); });
}

// Where an image's pixels go in SVG user space (y down, points), for the
// image's matrix and height.
Matrix svg_placement(const Matrix& image_matrix, int32_t height) {
    const float h = static_cast<float>(height);
    Matrix inverse = image_matrix;
    Matrix_Invert(&inverse);
    Matrix m{0.072f, 0, 0, -0.072f, 0, 0};
    Matrix_Concat(&m, &PS_GState.CTM);
    Matrix_Concat(&m, &inverse);
    const Matrix flip{1, 0, 0, -1, 0, h};
    Matrix_Concat(&m, &flip);
    return m;
}

// An <image> of a PNG file beside the page, its pixels placed by m.
void put_image_element(PSStream* s, const std::string& file, const Matrix& m, int32_t width, int32_t height) {
    PDFWrite_PutString(s, "<image xlink:href=\"");
    SVGWrite_PutMarkup(s, without_folder(file));
    PDFWrite_PutString(s, "\" transform=\"");
    SVGWrite_PutMatrix(s, m);
    PDFWrite_PutString(s, "\" width=\"");
    PDFWrite_PutInt(s, width);
    PDFWrite_PutString(s, "\" height=\"");
    PDFWrite_PutInt(s, height);
    PDFWrite_PutString(s, "\"/>");
}

}  // namespace

int SVGWrite_Image_Begin(ImageRecord* image) {
    PDFImageWork& work = PDFWrite.image;
    std::free(work.bitmap);
    work = PDFImageWork{};
    work.flate_file = work.crypt_file = -1;
    // Colour rows come as bytes of red, green and blue.
    if (!palette_image(image)) image->conversion_flags = IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK;
    const int64_t stride = stride_of(image);
    const int64_t size = stride * image->Height;
    // Rows widened to 24 bits can be many times the image's own data (one
    // bit per component becomes a byte): such a bitmap is refused as one
    // that does not fit, not allocated for the process to die on.
    const bool fits = size > 0 && size <= IMAGE_MAX_BYTES;
    work.bitmap = fits ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)) : nullptr;
    if (!work.bitmap) {
        PS_Message("ERROR: Not enought memory for processing Image ...", nullptr);
        return 0;
    }
    work.stride = static_cast<int>(stride);
    work.open = true;
    return 0;
}

int SVGWrite_Image_Data(const ImageRecord* image, const uint8_t* row, int length) {
    PDFImageWork& work = PDFWrite.image;
    if (!work.bitmap || work.rows >= image->Height || length < 0) return 0;
    uint8_t* out = work.bitmap + static_cast<int64_t>(work.stride) * work.rows++;
    if (palette_image(image) && image->BitsPerComponent == 2) {
        for (int x = 0; x < image->Width && x / 4 < length; ++x) {
            const int v = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
            out[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
        }
    } else if (!palette_image(image)) {
        const int n = std::min(length, work.stride) / 3;
        for (int x = 0; x < n; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    } else {
        std::memcpy(out, row, static_cast<size_t>(std::min(length, work.stride)));
    }
    return 1;
}

int SVGWrite_Image_End(ImageRecord* image, uint8_t* colour_block) {
    PDFWriteState& w = PDFWrite;
    PDFImageWork& work = w.image;
    if (!work.bitmap) return 1;
    fill_header(image, colour_block);
    const std::string file = write_png(image, colour_block);
    std::free(work.bitmap);
    work.bitmap = nullptr;
    work.open = false;
    if (file.empty()) return 1;
    PDFWrite_SyncClip();
    SVGWrite_OpenPendingLink();
    PSStream* s = w.content_stream;
    const std::string mask = image->mask_plane ? write_mask_png(*image->mask_plane) : "";
    if (!mask.empty()) {
        // The mask in the page's <defs>, placed by its own matrix; the
        // group it masks has the page's user space, and the mask's region
        // is the page (readers size a box of the group's content unlike).
        const int number = ++w.svg_mask_counter;
        PSStream* defs = w.object_stream;
        PDFWrite_PutString(defs, "  <mask id=\"Mask");
        PDFWrite_PutInt(defs, number);
        PDFWrite_PutString(defs, "\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"");
        PDFWrite_PutReal(defs, PDFWrite_PageWidth());
        PDFWrite_PutString(defs, "\" height=\"");
        PDFWrite_PutReal(defs, PDFWrite_PageHeight());
        PDFWrite_PutString(defs, "\">");
        put_image_element(defs, mask, svg_placement(image->mask_plane->ImageMatrix, image->mask_plane->Height),
                          image->mask_plane->Width, image->mask_plane->Height);
        PDFWrite_PutString(defs, "</mask>\n");
        PDFWrite_PutString(s, "<g mask=\"url(#Mask");
        PDFWrite_PutInt(s, number);
        PDFWrite_PutString(s, ")\">");
    }
    put_image_element(s, file, svg_placement(image->ImageMatrix, image->Height), image->Width, image->Height);
    if (!mask.empty()) PDFWrite_PutString(s, "</g>");
    PDFWrite_PutString(s, "\n");
    return 1;
}
