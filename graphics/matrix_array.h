// Matrices to and from PostScript arrays of 6 numbers.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"
#include "ps/object.h"

// typecheck unless an array or packed array; out := six zeros, then the
// first min(length, 6) elements (integers converted, reals copied, any
// other element 0). 0 on success.
int32_t Matrix_FromArray(const PSObject& array, Matrix* out);
// stackunderflow on an empty stack; else pops the top and reads it.
int32_t Matrix_Pop(Matrix* out);
// Stores min(length, 6) values as reals through the interpreter's array
// store (so restore can take them back); its first error ends the stores
// and is returned.
int32_t Matrix_ToArray(PSObject* array, const float values[6]);
