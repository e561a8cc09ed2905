/*
 * Runs a font's BuildChar procedure under a temporary device driver whose callbacks store one-bit
 * image masks instead of drawing them. Paths, fills, text, shadings and other images only raise a
 * flag. The callbacks share their state with Type3_CaptureGlyph through glyph_now and
 * foreign_paint, so one capture must end before another starts. When the procedure has returned
 * without error and the flag is still down, the box around the stored masks is computed.
 */
#include "writers/type3_glyph_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/drivers/device_driver.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/image.h"
#include "graphics/show.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_image.h"

namespace {

// The glyph being captured and whether it stays a glyph of masks.
Type3Glyph* glyph_now = nullptr;
bool foreign_paint = false;

int refuse_path(const PathElement*, int) {
    foreign_paint = true;
    return 1;
}
int refuse_fill(const PathElement*, int, int) {
    foreign_paint = true;
    return 1;
}
int refuse_text(float, float, const char*, int, float, float) {
    foreign_paint = true;
    return 1;
}
int refuse_shading(ShadingRecord*) {
    foreign_paint = true;
    return 1;
}
// Setting a colour or a clip is not painting: neither fails the capture nor leaves a trace in the
// glyph.
int keep_color(PackedColor) { return 1; }
int keep_clip(const PathElement*, int, int) { return 1; }
int no_param(const char*, int) { return 0; }
int no_param_value(const char*, int*) { return 0; }
int no_points(int (*)[2], int) { return 0; }

// An accepted image adds a mask with no rows yet; mask_row then appends to the last mask in the
// list.
int mask_begin(ImageRecord* image, int, void** raw, uint8_t*) {
    if (raw) *raw = nullptr;
    if (!image->ImageMask || image->BitsPerComponent != 1) {
        foreign_paint = true;
        return 0;
    }
    Type3Mask mask;
    mask.placement = PDFWrite_ImageUnitSquare(image);
    mask.width = image->Width;
    mask.height = image->Height;
    glyph_now->masks.push_back(std::move(mask));
    return 0;
}

int mask_row(ImageRecord* image, const uint8_t* row, int length) {
    if (!image->ImageMask || glyph_now->masks.empty()) return 0;
    Type3Mask& mask = glyph_now->masks.back();
    // Rows are padded to whole bytes: a width of 10 takes 2. Longer input is cut to this, so row n
    // starts at n * bytes.
    const int bytes = (mask.width + 7) / 8;
    mask.rows.insert(mask.rows.end(), row, row + std::min(length, bytes));
    // A short row is padded with samples that paint nothing.
    mask.rows.resize(mask.rows.size() + (bytes - std::min(length, bytes)), 0xFF);
    return 1;
}

int mask_end(ImageRecord*, uint8_t*, int, int, int) { return 1; }

DeviceDriver capture_driver = {
    "Type3Glyph",
    "Glyph",
    nullptr,
    nullptr,  // Attach
    nullptr,  // StartDoc
    nullptr,  // EndDoc
    nullptr,  // InitGraphics
    nullptr,  // BeginPage
    nullptr,  // EndPage
    no_param,
    no_param_value,
    nullptr,  // SelectFont
    keep_color,
    refuse_text,
    no_points,
    refuse_path,
    refuse_fill,
    refuse_shading,
    keep_clip,
    mask_begin,
    mask_row,
    mask_end,
    keep_color,
    nullptr,  // SetIcon
    nullptr,
    nullptr,  // GlyphSpace: glyphs go to Fill as paths
    nullptr,  // GlyphRaster
    nullptr,  // GlyphPaint
};

// The box is left, bottom, right, top. The first corner overwrites all four, so the initial zeros
// cannot stretch it.
void add_corner(float x, float y, bool first, float* box) {
    if (first || x < box[0]) box[0] = x;
    if (first || y < box[1]) box[1] = y;
    if (first || x > box[2]) box[2] = x;
    if (first || y > box[3]) box[3] = y;
}

// The masks' box, widened to whole units; a corner within a thousandth of
// a unit of a whole one (the rounding of the scaled placement) stays on it.
void bound(Type3Glyph* glyph) {
    bool first = true;
    for (const Type3Mask& mask : glyph->masks) {
        // All four corners are mapped because the placement may turn or flip the square.
        for (const auto& [u, v] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}}) {
            float x = u, y = v;
            Matrix_Transform(&mask.placement, &x, &y);
            add_corner(x, y, first, glyph->bbox);
            first = false;
        }
    }
    constexpr float SLACK = 0.001f;
    // A left edge of 2.9995 becomes 3, while 2.5 becomes 2. Without masks the box stays at zero.
    glyph->bbox[0] = std::floor(glyph->bbox[0] + SLACK);
    glyph->bbox[1] = std::floor(glyph->bbox[1] + SLACK);
    glyph->bbox[2] = std::ceil(glyph->bbox[2] - SLACK);
    glyph->bbox[3] = std::ceil(glyph->bbox[3] - SLACK);
}

}  // namespace

bool Type3_CaptureGlyph(PSDict* font, int code, float scale, Type3Glyph* glyph) {
    *glyph = Type3Glyph{};
    PSObject* build_char = Font_Lookup(font, "BuildChar");
    if (!build_char || !PS_gsave()) return false;
    // Driver, matrix and clip are changed only after the gsave, so the grestore below undoes them
    // on failure too.
    GState& g = PS_GState;
    g.driver = &capture_driver;
    g.CTM = Matrix{scale, 0, 0, scale, 0, 0};
    // Glyph space is no place on the page: nothing of the page clips it.
    g.clip.count = 0;
    glyph_now = glyph;
    foreign_paint = false;
    // Cleared so that a procedure that sets no width doesn't inherit the previous glyph's.
    PS_Show.char_width[0] = PS_Show.char_width[1] = 0;
    // Counted before the font and code are pushed, so anything the procedure leaves behind can be
    // dropped.
    const int operands = PS_ocount;
    PS_push(PS_dictobject(font));
    PS_push_int(code);
    const int32_t error = PS_execobject(*build_char, nullptr);
    if (PS_ocount > operands) PS_ocount = operands;
    glyph->width = PS_Show.char_width[0];
    glyph_now = nullptr;
    PS_grestore();
    // On failure the glyph may still hold some masks and has no computed box, so callers must go
    // by the result.
    if (error || foreign_paint) {
        PS_Message("WARNING: A bitmap glyph is drawn by what a Type 3 glyph cannot hold: ", Font_GetName(font));
        return false;
    }
    bound(glyph);
    return true;
}
