// The font matrix of a font dictionary as six floats.
#pragma once

#include <cstdint>

#include "ps/object.h"

// Reads the first six elements of an array: integers converted, reals
// copied, other elements and missing places left 0. 0, or "typecheck"
// when the object is not an array.
int32_t ReadFontMatrix(float matrix[6], const PSObject& array);
