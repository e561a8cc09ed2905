// Images in PDF and PostScript: placed with a "cm" that maps the unit
// square onto the page, written inline (small one-bit images, and every
// image in PostScript) or as an image XObject whose object goes into the
// file while the page content is still being buffered.
#include "writers/pdfwrite_image.h"

#include <algorithm>
#include <cstdio>

#include "graphics/drivers/driver_params.h"
#include "graphics/gstate.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"

namespace {

// Inline images are for what a content stream can carry cheaply.
constexpr int64_t INLINE_LIMIT = 4096;

// The unit square (row 0 at its top) onto the page, in points.
Matrix placement(const ImageRecord* image) {
    return PDFWrite_Then(PDFWrite_ImageUnitSquare(image), Matrix{0.072f, 0, 0, 0.072f, 0, PDFWrite_PageHeight()});
}

bool one_component(const ImageRecord* image) { return !image->ImageMask && Image_Components(image) == 1; }

// Entries of the palette a one-component image is written with. A lookup
// table longer than the samples can address is cut to what they can: the
// image machinery fills 256 entries at most.
int palette_entries(const ImageRecord* image) {
    if (image->ImageMask) return 0;
    const int all = 1 << image->BitsPerComponent;
    if (image->color_space.family[0] == CS_INDEXED) return std::min(image->color_space.hival + 1, all);
    return all;
}

int64_t data_bytes(const ImageRecord* image) {
    const int64_t row = (static_cast<int64_t>(image->BitsPerComponent) * image->Width * Image_Components(image) + 7) / 8;
    return row * image->Height;
}

uint8_t ink(uint8_t byte) { return PDFWrite_Settings.PDF_NegativeImage ? static_cast<uint8_t>(255 - byte) : byte; }

void put_decode(PSStream* s, const ImageRecord* image, int pairs, int swapped) {
    const bool negative = PDFWrite_Settings.PDF_NegativeImage != 0;
    PDFWrite_PutString(s, "\n/Decode [");
    char number[32];
    for (int i = 0; i < pairs; ++i) {
        const bool swap = negative && i < swapped;
        for (int j = 0; j < 2; ++j) {
            std::snprintf(number, sizeof number, "%s%g", i || j ? " " : "", image->Decode[2 * i + (swap ? 1 - j : j)]);
            PDFWrite_PutString(s, number);
        }
    }
    PDFWrite_PutString(s, "]");
}

void inline_header(const ImageRecord* image, const uint8_t* palette) {
    PSStream* s = PDFWrite.content_stream;
    PDFWrite_PutString(s, "BI\n/W ");
    PDFWrite_PutInt(s, image->Width);
    PDFWrite_PutString(s, "\n/H ");
    PDFWrite_PutInt(s, image->Height);
    PDFWrite_PutString(s, "\n/BPC ");
    PDFWrite_PutInt(s, image->BitsPerComponent);
    PDFWrite_PutString(s, "\n/F [/AHx]");
    if (image->ImageMask) PDFWrite_PutString(s, "\n/IM true");
    const int components = Image_Components(image);
    const bool negative = PDFWrite_Settings.PDF_NegativeImage != 0;
    if (one_component(image)) {
        const int n = palette_entries(image);
        PDFWrite_PutString(s, "\n/CS [/I /RGB ");
        PDFWrite_PutInt(s, n - 1);
        PDFWrite_PutString(s, " <");
        for (int i = 0; i < n; ++i)
            for (int c : {2, 1, 0}) PDFWrite_PutHexByte(s, ink(palette[4 * i + c]));
        PDFWrite_PutString(s, ">]");
    } else if (components == 3) {
        PDFWrite_PutString(s, negative ? "\n/CS /RGB\n/D [1 0 1 0 1 0]" : "\n/CS /RGB");
    } else if (components == 4) {
        PDFWrite_PutString(s, negative ? "\n/CS /CMYK\n/D [1 0 1 0 1 0 1 0]" : "\n/CS /CMYK");
    }
    PDFWrite_PutString(s, "\nID\n");
}

// ImageType 4: the colour key as one range per component (a single key
// value becomes a range of one).
void put_mask_colors(PSStream* s, const ImageRecord* image) {
    const int n = Image_Components(image);
    int low[4], high[4];
    for (int c = 0; c < n; ++c)
        if (n > 4 || !Image_MaskRange(image, c, &low[c], &high[c])) return;
    PDFWrite_PutString(s, "\n/Mask [");
    for (int c = 0; c < n; ++c) {
        if (c) PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, low[c]);
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, high[c]);
    }
    PDFWrite_PutString(s, "]");
}

void put_filter(PSStream* s, int compression) {
    if (compression >= 200) {
        PDFWrite_PutString(s, "\n/Filter /CCITTFaxDecode");
        const char* parameters = Image_FilterParameterText();
        if (parameters && *parameters) {
            PDFWrite_PutString(s, "\n/DecodeParms <<");
            PDFWrite_PutString(s, parameters);
            PDFWrite_PutString(s, ">>");
        }
    } else if (compression >= 100) {
        PDFWrite_PutString(s, "\n/Filter /DCTDecode");
    } else if (compression >= 1) {
        PDFWrite_PutString(s, "\n/Filter /FlateDecode");
    }
}

void open_data_stream(bool raw, int object);
void close_data_stream();

// The stream's length, an object of its own written after the data.
void end_stream(int length_object, int32_t data_start) {
    PSStream* s = PDFWrite.object_stream;
    const int32_t length = PS_fileposition(s) - data_start;
    PDFWrite_PutByte(s, '\n');
    PDFWrite_PutString(s, "endstream\nendobj\n");
    PDFWrite_BeginObject(length_object);
    PDFWrite_PutLong(s, length);
    PDFWrite_PutString(s, "\nendobj\n");
}

// ImageType 3's mask as the image's stencil mask (/Mask): its samples of
// 1, after its Decode, hide the image, as they do in PostScript. PDF lays
// the mask over the image's own unit square.
int write_mask_object(const ImageMaskPlane& plane) {
    PSStream* s = PDFWrite.object_stream;
    const int object = PDFWrite_NewObject(), length_object = PDFWrite_NewObject();
    PDFWrite_BeginObject(object);
    PDFWrite_PutString(s, "<<\n/Type /XObject\n/Subtype /Image\n/Width ");
    PDFWrite_PutInt(s, plane.Width);
    PDFWrite_PutString(s, "\n/Height ");
    PDFWrite_PutInt(s, plane.Height);
    PDFWrite_PutString(s, "\n/ImageMask true\n/BitsPerComponent 1");
    if (plane.inverted) PDFWrite_PutString(s, "\n/Decode [1 0]");
    PDFWrite_PutString(s, "\n/Length ");
    PDFWrite_PutInt(s, length_object);
    PDFWrite_PutString(s, " 0 R");
    put_filter(s, PDFWrite_Settings.PDF_Compression);
    PDFWrite_PutString(s, "\n>>\nstream\n");
    const int32_t data_start = PS_fileposition(s);
    open_data_stream(true, object);
    const size_t row_bytes = (static_cast<size_t>(plane.Width) + 7) / 8;
    for (int32_t row = 0; row < plane.Height && PDFWrite.image.data; ++row)
        PS_write(PDFWrite.image.data, reinterpret_cast<const char*>(plane.bits.data()) + row * plane.stride,
                 static_cast<int>(row_bytes));
    close_data_stream();
    end_stream(length_object, data_start);
    return object;
}

void xobject_header(const ImageRecord* image, int encoded, const uint8_t* palette) {
    PDFWriteState& w = PDFWrite;
    PDFImageWork& work = w.image;
    PSStream* s = w.object_stream;
    const int mask = image->mask_plane ? write_mask_object(*image->mask_plane) : 0;
    work.number = ++w.image_counter;
    work.object = PDFWrite_RegisterXObject(work.number);
    PDFWrite_BeginObject(work.object);
    PDFWrite_PutString(s, "<<\n/Type /XObject\n/Subtype /Image\n/Name /Im");
    PDFWrite_PutInt(s, work.number);
    PDFWrite_PutString(s, "\n/Width ");
    PDFWrite_PutInt(s, image->Width);
    PDFWrite_PutString(s, "\n/Height ");
    PDFWrite_PutInt(s, image->Height);
    PDFWrite_PutString(s, "\n/BitsPerComponent ");
    PDFWrite_PutInt(s, image->BitsPerComponent);
    put_mask_colors(s, image);
    if (mask) {
        PDFWrite_PutString(s, "\n/Mask ");
        PDFWrite_PutInt(s, mask);
        PDFWrite_PutString(s, " 0 R");
    }
    work.length_object = PDFWrite_NewObject();
    PDFWrite_PutString(s, "\n/Length ");
    PDFWrite_PutInt(s, work.length_object);
    PDFWrite_PutString(s, " 0 R");
    // Data that arrive encoded keep their own filter at any compression.
    put_filter(s, PDFWrite_Settings.PDF_Compression + 100 * encoded);
    const int components = Image_Components(image);
    const bool cmyk = PDFWrite_Settings.PDF_CMYKOutput != 0;
    if (image->ImageMask) {
        PDFWrite_PutString(s, "\n/ImageMask true");
    } else if (one_component(image)) {
        const int n = palette_entries(image);
        PDFWrite_PutString(s, cmyk ? "\n/ColorSpace [/Indexed /DeviceCMYK " : "\n/ColorSpace [/Indexed /DeviceRGB ");
        PDFWrite_PutInt(s, n - 1);
        PDFWrite_PutString(s, " ");
        PDFWrite_PutInt(s, PDFWrite_RegisterPalette(n, palette, cmyk));
        PDFWrite_PutString(s, " 0 R]");
    } else if (components == 3) {
        PDFWrite_PutString(s, "\n/ColorSpace /DeviceRGB");
        put_decode(s, image, 3, 3);
    } else if (components == 4) {
        PDFWrite_PutString(s, "\n/ColorSpace /DeviceCMYK");
        put_decode(s, image, 4, 3);  // black keeps its sense
    }
    PDFWrite_PutString(s, "\n>>\nstream\n");
    work.data_start = PS_fileposition(s);
}

// The stream an XObject's data go through: Flate for raw rows when
// compressing, over the encryption filter (with the object's key) when
// encrypting.
void open_data_stream(bool raw, int object) {
    PDFWriteState& w = PDFWrite;
    PDFImageWork& work = w.image;
    PSStream* target = w.object_stream;
    if (w.encrypt) {
        if (PDFCrypt_OpenFilter(target, object, &work.crypt_file) == 0) {
            PDFWrite_KeepStream(work.crypt_file);
            target = PS_fileptr(work.crypt_file);
        } else {
            work.crypt_file = -1;
            PS_Message("ERROR-PS_image Crypt: ", "Can't access Encryption filter");
        }
    }
    work.data = target;
    if (!raw || PDFWrite_Settings.PDF_Compression == 0) return;
    const int under = work.crypt_file >= 0 ? work.crypt_file : w.page_file;
    PS_push(PS_fileobject(under));
    if (PS_newfilter(PS_intern("FlateEncode", 0), &work.flate_file)) {
        --PS_ocount;
        work.flate_file = -1;
        return;
    }
    PDFWrite_KeepStream(work.flate_file);
    work.data = PS_fileptr(work.flate_file);
}

void close_data_stream() {
    PDFImageWork& work = PDFWrite.image;
    for (int* file : {&work.flate_file, &work.crypt_file}) {
        if (*file >= 0) PS_closefile(*file);
        *file = -1;
    }
    work.data = nullptr;
}

}  // namespace

Matrix PDFWrite_ImageUnitSquare(const ImageRecord* image) {
    const float w = static_cast<float>(image->Width), h = static_cast<float>(image->Height);
    Matrix inverse = image->ImageMatrix;
    Matrix_Invert(&inverse);
    return PDFWrite_Then(PDFWrite_Then(Matrix{w, 0, 0, -h, 0, h}, inverse), PS_GState.CTM);
}

int PDFWrite_Image_Begin(ImageRecord* image, int encoded, void** stream, uint8_t* palette) {
    PDFWriteState& w = PDFWrite;
    if (stream) *stream = nullptr;
    if (!w.next_object || !w.content_stream || !image) return 0;
    PDFWrite_EndText();
    if (w.format == PDFWRITE_SVG) return SVGWrite_Image_Begin(image);
    PDFImageWork& work = w.image;
    work = PDFImageWork{};
    work.flate_file = work.crypt_file = -1;

    PDFWrite_SyncClip();
    if (image->ImageMask) PDFWrite_SetColors(2);
    PSStream* content = w.content_stream;
    PDFWrite_PutString(content, "q\n");
    const Matrix m = placement(image);
    for (float v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) PDFWrite_PutRealSp(content, v);
    PDFWrite_PutString(content, "cm\n");

    work.open = true;
    // An inline image has no mask: a masked image is an XObject in PDF
    // (PostScript draws it whole).
    work.inline_data = w.format == PDFWRITE_PS ||
                       (encoded == 0 && !image->mask_plane && Image_Components(image) == 1 &&
                        image->BitsPerComponent == 1 && data_bytes(image) <= INLINE_LIMIT);
    if (work.inline_data) {
        // Inline data are hexadecimal rows: encoded data come decoded.
        inline_header(image, palette);
        return 0;
    }
    xobject_header(image, encoded, palette);
    open_data_stream(encoded == 0, work.object);
    if (encoded == 0) return 0;
    if (stream) *stream = work.data;
    return encoded;
}

int PDFWrite_Image_Data(ImageRecord* image, const uint8_t* row, int length) {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object) return 0;
    if (w.format == PDFWRITE_SVG) return SVGWrite_Image_Data(image, row, length);
    if (!w.image.open) return 0;
    PDFWrite_PutImageRow(row, length);
    return 1;
}

void PDFWrite_PutImageRow(const uint8_t* bytes, int length) {
    PDFWriteState& w = PDFWrite;
    if (w.format == PDFWRITE_SVG || !w.image.open || length <= 0) return;
    const char* data = reinterpret_cast<const char*>(bytes);
    if (w.image.inline_data) {
        PS_writehex(w.content_stream, data, length);
        PDFWrite_PutString(w.content_stream, "\n");
    } else if (w.image.data) {
        PS_write(w.image.data, data, length);
    }
}

int PDFWrite_Image_End(ImageRecord* image, uint8_t* colour_block, int, int, int) {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object) return 1;
    if (w.format == PDFWRITE_SVG) return SVGWrite_Image_End(image, colour_block);
    PDFImageWork& work = w.image;
    if (!work.open) return 1;
    work.open = false;
    PSStream* content = w.content_stream;
    if (work.inline_data) {
        // "X" stands where the hexadecimal data would end; the PostScript
        // prolog's X reads nothing, and a PDF reader has all the rows
        // before it.
        PDFWrite_PutString(content, "\nX EI Q\n");
        return 1;
    }
    close_data_stream();
    end_stream(work.length_object, work.data_start);
    PDFWrite_PutString(content, "/Im");
    PDFWrite_PutInt(content, work.number);
    PDFWrite_PutString(content, " Do\nQ\n");
    return 1;
}
