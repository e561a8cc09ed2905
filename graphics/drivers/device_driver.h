// The output-driver record: everything the interpreter paints goes through
// the 21 procedures of the driver current in the graphics state.
//
// A driver is a static record. Its procedures receive device units
// (graphics/device_space.h) and the state they need as arguments; they
// never raise interpreter errors: they return their result and report
// failures as messages. The interpreter calls them only when a driver is
// current, and ignores every result except those of StartDoc, SetParam,
// GetParam, LPtoDP, Shading and Image_Begin. The path arrays belong to the
// caller and are valid only during the call.
#pragma once

#include <cstdint>

#include "graphics/packed_color.h"
#include "graphics/path_element.h"

struct GlyphBitmap;
struct ImageRecord;
struct Matrix;
struct ShadingRecord;

// What SetIcon draws: a cached icon handle and the icon's resource name.
struct DriverIcon {
    void* handle;
    const char* resource;
};

constexpr int DRIVER_PROCEDURES = 21;

struct DeviceDriver {
    const char* name;            // "Win32", "WXGC", "PDFWrite"
    const char* current_device;  // the device name last selected
    const char* const* devices;  // null-terminated device names

    // 0: bind to a window drawing context, or to none; called on selection.
    int (*Attach)(void* drawing_context);
    // 1: begin a document or print job; 0 means it cannot start.
    int (*StartDoc)(const char* output, int page_count);
    // 2
    int (*EndDoc)();
    // 3: called by initgraphics; default 1.
    int (*InitGraphics)();
    // 4: origin {x, y} in pixels, or none.
    int (*BeginPage)(int page, float zoom, int* origin);
    // 5
    int (*EndPage)();
    // 6: 1 when name is one of the driver's parameters, else 0.
    int (*SetParam)(const char* name, int value);
    // 7: as SetParam, storing the value.
    int (*GetParam)(const char* name, int* value);
    // 8: make the graphics state's font record and font matrix the device font.
    int (*SelectFont)();
    // 9: the colour of all following painting; default 1.
    int (*SetColor)(PackedColor colour);
    // 10: bytes in the device font at (x, y); (xadv, yadv) is the run's advance.
    int (*TextOut)(float x, float y, const char* bytes, int length, float xadv, float yadv);
    // 11: integer device points to pixels in place; default 0.
    int (*LPtoDP)(int (*points)[2], int count);
    // 12: stroke with the graphics state's line parameters and colour.
    int (*Stroke)(const PathElement* path, int count);
    // 13: rule 5 nonzero, 6 even-odd.
    int (*Fill)(const PathElement* path, int count, int rule);
    // 14: nonzero when the driver painted the shading itself; default 0.
    int (*Shading)(ShadingRecord* shading);
    // 15: the clip path becomes the device clip; (none, 0, 0) removes it.
    // rule: the clip operator's rule, 0 from grestore and cliprestore, 5
    // from setgstate. Default 1.
    int (*Clip)(const PathElement* clip, int count, int rule);
    // 16: data kind 0 decoded rows, 1 DCT data, 2 CCITT data; nonzero: the
    // driver takes the encoded data itself and receives no rows.
    int (*Image_Begin)(ImageRecord* image, int data_kind, void** raw_hook, uint8_t* palette);
    // 17: one row of samples.
    int (*Image_Data)(ImageRecord* image, const uint8_t* row, int length);
    // 18: colour_block: 40 bytes for the driver's bitmap header, then the
    // 256-entry palette.
    int (*Image_End)(ImageRecord* image, uint8_t* colour_block, int components, int reserved1, int reserved2);
    // 19: background of following text, 0 = transparent; default 1.
    int (*Emphasize)(PackedColor colour);
    // 20: a small icon at the device point offset by (dx, dy); default 1.
    int (*SetIcon)(float x, float y, DriverIcon* icon, int dx, int dy);

    void* context;  // driver-private

    // Glyph bitmaps, for a driver that sets filled glyphs into pixels
    // itself; without these slots glyphs go to Fill as paths.
    // The map from device units to the pixels drawn on, with 1; 0 when
    // glyphs are not set as bitmaps now (antialiased drawing, no surface).
    int (*GlyphSpace)(Matrix* units_to_pixels);
    // Sets a nonzero-filled glyph outline given in pixels as a bitmap, as
    // Fill would set it; 0 when it cannot (a glyph too large for one).
    int (*GlyphRaster)(const PathElement* path, int count, GlyphBitmap* out);
    // Paints the bitmap in the current colour inside the clip, the pixel
    // of the glyph's origin at (x, y).
    int (*GlyphPaint)(const GlyphBitmap* glyph, int x, int y);
};
