// The picture the graphics family's loadmetafile and playmetafile work
// on: one image file, held for the process, read by the window toolkit's
// image reader (any format it knows) and drawn into the page through the
// interpreter's image machinery, so that it reaches every device as an
// image does (screen, printer, PDF and SVG writers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ps/exec.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
};

// Reads an image file into the picture; false when it cannot. The program
// installs its toolkit's reader; without one nothing can be read.
using PictureReader = bool (*)(const char* path, Picture* picture);
void Picture_SetReader(PictureReader reader);

// Loads the file, which replaces the held picture: none, or the error
// text ("No such file", "Image was not loaded"). A failed load keeps the
// picture held before.
const char* Load_Picture(const char* path);
// Lets go of the held picture.
void Picture_Forget();
// 0 without a picture; else its width and its negated height, and 1.
int Picture_Size(int* width, int* height);
// Draws the picture at the device point (x, y), the current point: inside
// gsave the user space is moved there and scaled by (w, -h), and the rows
// are drawn as an 8-bit RGB image over the unit square, the first row at
// its top. With the size Picture_Size gives, the picture stands on the
// point, a pixel a unit. A picture the image machinery refuses is a red
// box in its place. Nothing without a picture or a driver; 0 or the image
// machinery's error.
int32_t Play_Picture(float x, float y, float w, float h, PSExecFrame* frame);
