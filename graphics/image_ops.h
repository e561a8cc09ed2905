// The image operators of the graphics family (image, imagemask,
// colorimage), in graphics/ops_image.cpp.
#pragma once

#include "graphics/ops_support.h"

// OPG_NOT_HERE for an id that is not one of them.
int32_t OPG_image_group(int id, GraphCall& call);
