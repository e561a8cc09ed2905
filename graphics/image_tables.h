// The tables the row loop prepares before the first row: the palette of
// one-component images and the decode tables of colour images.
#pragma once

#include <cstdint>

#include "graphics/image.h"

// Decode table of component c: entry v (0 .. 2^bits - 1) is the sample's
// decoded value as a byte, clamp((Dmin (max - v) + Dmax v) 255 / max, 0,
// 255) truncated; at 8 bits this is Dmin (255 - v) + Dmax v.
void Image_DecodeTable(const ImageRecord* image, int c, uint8_t table[256]);

// Fills the 256 palette entries {blue, green, red, 0} of a one-component
// image: the lookup of an Indexed space (at most 2^bits entries, however
// large hival is), entry 0 the current colour for a mask, the colours of
// the decoded values for Separation, one-ink DeviceN and CIEBasedA spaces,
// or the gray levels through the transfer function; each reordered
// through Decode.
// 0, or the error of an Indexed hival outside 0..4095 ("rangecheck").
int32_t Image_FillPalette(const ImageRecord* image, uint8_t* palette, PSExecFrame* frame);
