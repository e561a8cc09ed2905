// Writing a rendered page: PNG or binary PPM, chosen by the file name.
#pragma once

#include <string>

#include <cairo.h>

enum class PageFormat { png, ppm, unknown };

// By the extension (".png", ".ppm", any case).
PageFormat PageFormat_Of(const std::string& path);

// Writes the image surface; false with *error set when it cannot.
bool Page_Write(cairo_surface_t* surface, const std::string& path, PageFormat format, std::string* error);
