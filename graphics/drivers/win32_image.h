// Images of the Windows-style driver: the rows of an image are collected
// into one device-independent bitmap and painted on the driver's device
// context at the image's place, whatever the affine map (rotation, skew,
// mirroring); masks and colour-keyed images paint only their marked
// samples.
//
// The driver puts the three procedures into its record's Image_Begin,
// Image_Data and Image_End slots and tells this module its device context.
// The context's logical units must be device units (1/1000 inch, y up), so
// that the CTM of the graphics state places the image; the context's own
// mapping then takes it to pixels.
#pragma once

#include <cstdint>

#include "graphics/image.h"

namespace pellix::gdi {
class DeviceContext;
}

// The context images are drawn on; none drops them (their rows are still
// read by the interpreter).
void Win32Image_SetContext(pellix::gdi::DeviceContext* dc);

// Test mode: every image is sampled nearest-neighbour, as ghostscript
// draws them, also where the bitmap is shrunk.
void Win32Image_SetTestMode(bool on);

// Prepares the row buffer and asks for decoded rows of one or three
// components; always 0 (rows, never encoded data).
int Win32_Image_Begin(ImageRecord* image, int data_kind, void** raw_hook, uint8_t* palette);
// Stores one row: 1, or 0 without a row buffer.
int Win32_Image_Data(ImageRecord* image, const uint8_t* row, int length);
// Fills the bitmap header of the colour block, paints the bitmap and frees
// the buffer. components 1: palette rows, else 24-bit rows. Always 1.
int Win32_Image_End(ImageRecord* image, uint8_t* colour_block, int components, int, int);
