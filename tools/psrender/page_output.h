// Writing a rendered page: PNG or binary PPM, chosen by the file name.
// The file is made afresh at path (a link of that name is not followed)
// and nothing more: a run writes its pages into its staging folder and
// puts them in place together (PageFiles).
#pragma once

#include <sys/types.h>

#include <string>

#include <cairo.h>

enum class PageFormat { png, ppm, unknown };

// By the extension (".png", ".ppm", any case).
PageFormat PageFormat_Of(const std::string& path);

// Writes the image surface into a file of the given mode; false with
// *why set (the cause: "No space left on device") when it cannot.
bool Page_Write(cairo_surface_t* surface, const std::string& path, PageFormat format, mode_t mode, std::string* why);
