// Images: rows collected into a toolkit image, drawn as one bitmap under
// the image matrix and the CTM.
#include <algorithm>
#include <cstring>
#include <string>

#include <cairo.h>
#include <wx/bitmap.h>

#include "graphics/drivers/wx/wxgc_state.h"
#include "graphics/gstate.h"
#include "graphics/image.h"

namespace {

// Samples are enlarged as squares, as the other drivers draw them. The
// toolkit's bitmap drawing smooths them whatever interpolation it is
// asked for, so under cairo the picture goes to cairo with the nearest
// filter; another renderer draws the bitmap its own way.
void draw_samples(wxGraphicsContext& context, const wxImage& picture) {
    // The pointer is a cairo_t only when the renderer is cairo, so it is not used before the name
    // test has passed.
    auto* cr = static_cast<cairo_t*>(context.GetNativeContext());
    if (!cr || context.GetRenderer()->GetName() != "cairo") {
        context.DrawBitmap(wxBitmap(picture), 0, 0, picture.GetWidth(), picture.GetHeight());
        return;
    }
    const int width = picture.GetWidth(), height = picture.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may draw from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rgb = picture.GetData();
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // RGB24 holds each pixel as one 32-bit word with red above green above blue: 10, 20, 30
        // becomes 0x0A141E. The source has no padding between rows, so rgb simply runs on, while
        // the target rows are found by stride.
        for (int x = 0; x < width; ++x, rgb += 3) out[x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Filter and extend belong to the source pattern, so they must be set after the surface has
    // become the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // The current path is not covered by cairo_save, so anything left in it would be filled too.
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

// Starts a new image and drops an unfinished one. The palette is kept by pointer, so it must stay
// valid until the last row has been delivered. If no image can be made, Data and End return 0.
int WXGC_Image_Begin(ImageRecord* image, int, void**, uint8_t* palette) {
    WXGCState& s = WXGC_State;
    WXGC_Log("INFO: WXGC_Image_Begin ",
             (std::to_string(image->Width) + "x" + std::to_string(image->Height)).c_str());
    s.image.reset();
    s.palette = palette;
    s.row = 0;
    if (image->Width > 0 && image->Height > 0) {
        // The last argument clears the picture to black, which is what missing rows or samples
        // show.
        auto made = std::make_unique<wxImage>(image->Width, image->Height, true);
        if (made->IsOk()) s.image = std::move(made);
    }
    // Rows as 8-bit RGB: decoded through the tables, CMYK made RGB.
    image->conversion_flags = IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK;
    return 0;
}

int WXGC_Image_Data(ImageRecord* image, const uint8_t* row, int length) {
    WXGCState& s = WXGC_State;
    WXGC_Log("INFO: WXGC_Image_Data ", nullptr);
    // Rows past the image height are refused here, which keeps the write below inside the picture.
    if (!s.image || s.row >= s.image->GetHeight() || !row || length < 0) return 0;
    const int width = s.image->GetWidth();
    unsigned char* out = s.image->GetData() + static_cast<std::size_t>(s.row) * width * 3;
    if (Image_Components(image) == 1) {
        const int bits = image->BitsPerComponent;
        const int mask = (1 << bits) - 1;
        // Whole samples in the row: 3 bytes at 2 bits hold 12. A shorter row ends the loop early.
        const long available = static_cast<long>(length) * 8 / bits;
        for (int x = 0; x < width && x < available && s.palette; ++x) {
            const long bit = static_cast<long>(x) * bits;
            // Samples are packed from the high bit down. At 2 bits, x = 5 starts at bit 10: byte
            // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
            const int sample = row[bit / 8] >> (8 - bits - bit % 8) & mask;
            const uint8_t* entry = s.palette + 4 * sample;  // blue, green, red, 0
            out[3 * x] = entry[2];
            out[3 * x + 1] = entry[1];
            out[3 * x + 2] = entry[0];
        }
    } else {
        // Copies no more than one picture row, and no more than the caller supplied.
        std::memcpy(out, row, std::min<std::size_t>(static_cast<std::size_t>(length), static_cast<std::size_t>(width) * 3));
    }
    ++s.row;
    return 1;
}

int WXGC_Image_End(ImageRecord* image, uint8_t*, int, int, int) {
    WXGCState& s = WXGC_State;
    WXGC_Log("INFO: CAIRO_Image_End ", nullptr);
    if (!s.image) return 0;
    // Inverted as a copy, so the image record keeps its own matrix.
    Matrix image_to_user = image->ImageMatrix;
    if (s.context && Matrix_InvertChecked(&image_to_user) == MatrixInverse::Done) {
        s.context->PushState();
        // The matrix added last acts first: a pixel goes through the inverse image matrix to user
        // space, then the CTM, then the page scale. With ImageMatrix [100 0 0 -50 0 50], pixel
        // (100, 50) lands on user point (1, 0).
        s.context->ConcatTransform(WXGC_Matrix(PS_GState.CTM));
        s.context->ConcatTransform(WXGC_Matrix(image_to_user));
        draw_samples(*s.context, *s.image);
        s.context->PopState();
    }
    s.image.reset();
    return 1;
}
