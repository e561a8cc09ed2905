// Images: PDF image XObjects or inline images (always inline in
// PostScript), with already-encoded JPEG and fax data passed through
// unchanged; SVG <image> elements over PNG files beside the page.
#pragma once

#include <cstdint>

#include "graphics/image.h"

// Driver slot 16: the data kind when the writer takes the encoded data
// itself (*stream receives where to write it), else 0 and rows follow.
int PDFWrite_Image_Begin(ImageRecord* image, int encoded, void** stream, uint8_t* palette);
// Slot 17: one row, top to bottom; 0 without a document or bitmap.
int PDFWrite_Image_Data(ImageRecord* image, const uint8_t* row, int length);
// Slot 18: colour_block is the 40-byte bitmap header followed by the
// image's palette.
int PDFWrite_Image_End(ImageRecord* image, uint8_t* colour_block, int components, int, int);

// The unit square, row 0 at its top, onto device space under the current
// CTM: where the image's samples go.
Matrix PDFWrite_ImageUnitSquare(const ImageRecord* image);

// One row of the image being written: hexadecimal lines into the content
// for an inline image, the bytes into the data stream of an XObject,
// nothing for SVG.
void PDFWrite_PutImageRow(const uint8_t* bytes, int length);

// The object of an Indexed lookup table of count {blue, green, red, 0}
// entries, shared with an identical earlier table.
int PDFWrite_RegisterPalette(int count, const uint8_t* entries, bool cmyk);
// A new XObject listed in the current page's resources.
int PDFWrite_RegisterXObject(int image);

// At StartDoc and BeginPage: the document's and the page's image lists.
void PDFWrite_ResetImages();
void PDFWrite_ResetPageImages();
// EndPage: the palettes not yet written, and the page's /XObject entries.
void PDFWrite_WritePalettes();
void PDFWrite_WriteXObjectResources(PSStream* s);

// SVG, in svg_image.cpp.
int SVGWrite_Image_Begin(ImageRecord* image);
int SVGWrite_Image_Data(const ImageRecord* image, const uint8_t* row, int length);
int SVGWrite_Image_End(ImageRecord* image, uint8_t* colour_block);
