// The size a picture file claims in its header, read before any decoder
// allocates for it: PNG, JPEG, GIF, BMP and the PNM family (the formats
// documents bring as pictures).
#pragma once

#include <cstdint>
#include <cstdio>

// The width and height the file's header gives; false for a format not
// listed above or a header cut short.
bool Picture_HeaderSize(FILE* file, int64_t* width, int64_t* height);
