// The driver record and its parameters.
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_pdfmark.h"

#include <strings.h>

#include <cstring>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/writer_link.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_serialise.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_features.h"

// Supplies the driver record for PDF, SVG and PostScript output and handles its parameters;
// drawing and document work happens in the functions the record points to. PDFWrite_Install
// publishes the record and the links other graphics code calls, and PDFWrite_Attach gives it the
// writer's pool as context. Page range and settings live in the shared PDFWrite and
// PDFWrite_Settings. The hooks start empty, so callers must test one before use.
PDFWriteExportHooks PDFWrite_Hooks = {nullptr, nullptr, nullptr};

namespace {

const char* const devices[] = {"PDF", "SVG", nullptr};

int return_one_color(PackedColor) { return 1; }
int return_one_clip(const PathElement*, int, int) { return 1; }
int return_one_icon(float, float, DriverIcon*, int, int) { return 1; }
int return_zero_points(int (*)[2], int) { return 0; }

// Spreads AllFlags over the single parameters.
void apply_all_flags(int v) {
    // The low byte is the compression level, and single bits above it are switches; bit 13 is not
    // read. 0x8309 gives PDF_Compression 9 and turns on Embed_Fonts, PDF_CompressFonts and
    // PDF_CMYKOutput, while the other switches become 0.
    PDFWriteSettings& p = PDFWrite_Settings;
    p.PDF_Compression = v & 0xFF;
    p.Embed_Fonts = v >> 8 & 1;
    p.PDF_CompressFonts = v >> 9 & 1;
    p.Always_RecomputeCS = v >> 10 & 1;
    p.PDF_MirrorImage = v >> 11 & 1;
    p.PDF_NegativeImage = v >> 12 & 1;
    p.Generate_Cmaps = v >> 14 & 1;
    p.PDF_CMYKOutput = v >> 15 & 1;
    p.PDF_EmbedStdFonts = v >> 16 & 1;
}

}  // namespace

// Filled by position, so the order must follow DeviceDriver's members; swapping two entries of the
// same signature would still compile.
DeviceDriver PDFWrite_Driver = {
    "PDFWrite",
    "PDF",
    devices,
    PDFWrite_Attach,
    PDFWrite_StartDoc,
    PDFWrite_EndDoc,
    PDFWrite_InitGraphics,
    PDFWrite_BeginPage,
    PDFWrite_EndPage,
    PDFWrite_SetParam,
    PDFWrite_GetParam,
    PDFWrite_SelectFont,
    return_one_color,
    PDFWrite_TextOut,
    return_zero_points,
    PDFWrite_Stroke,
    PDFWrite_Fill,
    PDFWrite_Shading,
    return_one_clip,
    PDFWrite_Image_Begin,
    PDFWrite_Image_Data,
    PDFWrite_Image_End,
    return_one_color,
    return_one_icon,
    nullptr,
    nullptr,  // GlyphSpace: glyphs go to Fill as paths
    nullptr,  // GlyphRaster
    nullptr,  // GlyphPaint
};

void PDFWrite_Install() {
    Driver_Install(DRIVER_SLOT_PDFWRITE, &PDFWrite_Driver);
    Graphics_WriterLink = GraphicsWriterLink{PDFWrite_PageObject, PDFWrite_SaveObject, PDFWrite_RegisterAnnotation,
                                             SVGWrite_Mark, SVGWrite_Frame, PDFWrite_Mark};
}

int PDFWrite_Attach(void*) {
    PDFWrite_Driver.context = &PDFWrite.pool;
    return 1;
}

int PDFWrite_SetParam(const char* name, int value) {
    if (!DriverParam_Set(PDFWrite_Params, name, value)) {
        PS_Message("ERROR: PDFWrite_SetParam - no parameter name - ", name ? name : "");
        return 0;
    }
    int result = 1;
    if (strcasecmp(name, "AllFlags") == 0) {
        // Returning before the spread keeps a zero from clearing the single parameters.
        if (value == 0) return 0;
        apply_all_flags(value);
        // For AllFlags the result is the CMYK bit rather than success: 0x8309 returns 1, 0x0309
        // returns 0.
        result = value >> 15 & 1;
    }
    if (PDFWrite_Settings.PDF_Compression > 0) PS_SetFlateLevel(PDFWrite_Settings.PDF_Compression);
    return result;
}

int PDFWrite_GetParam(const char* name, int* value) {
    if (!DriverParam_Get(PDFWrite_Params, name, value)) {
        PS_Message("ERROR: PDFWrite_GetParam - no parameter name - ", name ? name : "");
        return 0;
    }
    return 1;
}

void PDFWrite_SetRange(int first, int last) {
    PDFWrite.first_page = first;
    PDFWrite.last_page = last;
    // This also wipes the next page, so PDFWrite_SetNextPage has to come after it.
    PDFWrite.previous_page = PDFWrite.current_page = PDFWrite.next_page = -1;
}

void PDFWrite_SetNextPage(int next) { PDFWrite.next_page = next; }

