// The row loop's side of handing encoded data to a driver.
#pragma once

#include "graphics/image.h"

// The data kind of source 0 (0 rows, 1 JPEG, 2 fax), building the filter
// parameter text for a fax filter and emptying it otherwise.
int ImagePass_Kind(ImageRecord* image);

// Every encoded byte the filter reads from now on also goes to target
// (none: stop).
void ImagePass_CopyTo(PSStream* target);
