// Reading and writing binary PPM (P6; P5 grey is read too) and PNG files.
// Readers return false with *error set on a missing, cut or malformed file.
#pragma once

#include <string>

#include "tests/image_compare/image.h"

namespace pellix::image_compare {

bool read_ppm(const std::string& path, Image* out, std::string* error);
bool write_ppm(const std::string& path, const Image& image, std::string* error);
// Any PNG: grey, palette and 16-bit samples are widened, alpha is laid on
// white.
bool read_png(const std::string& path, Image* out, std::string* error);
bool write_png(const std::string& path, const Image& image, std::string* error);
// By the file's first bytes.
bool read_image(const std::string& path, Image* out, std::string* error);

}  // namespace pellix::image_compare
