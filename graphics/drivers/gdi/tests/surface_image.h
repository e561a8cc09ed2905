// Test helpers: the owned surface of a device context as an RGB image, and
// small measurements on it.
#pragma once

#include "graphics/drivers/gdi/device_context.h"
#include "tests/image_compare/image.h"

namespace pellix::gdi::testing {

image_compare::Image surface_image(const DeviceContext& dc);
bool is_ink(const image_compare::Image& image, int x, int y);  // darker than mid grey
// Length of the run of ink pixels through (x, y) along the row / column.
int ink_run_in_row(const image_compare::Image& image, int x, int y);
int ink_run_in_column(const image_compare::Image& image, int x, int y);
long ink_count(const image_compare::Image& image);

}  // namespace pellix::gdi::testing
