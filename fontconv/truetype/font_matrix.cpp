/*
 * Clears all six floats before looking at the object, so a short array or a non-numeric element
 * leaves zeros, and a typecheck result comes with a zeroed matrix.
 */
#include "fontconv/truetype/font_matrix.h"

#include "ps/errors.h"

int32_t ReadFontMatrix(float matrix[6], const PSObject& array) {
    for (int i = 0; i < 6; ++i) matrix[i] = 0;
    int type = PS_typeof(array);
    if (type != PS_ARRAY && type != PS_PACKEDARRAY) return PSE_typecheck;
    uint32_t count = array.length < 6 ? array.length : 6;
    for (uint32_t i = 0; i < count; ++i) {
        const PSObject& element = array.value.array[i];
        if (PS_typeof(element) == PS_INTEGER) matrix[i] = float(element.value.integer);
        else if (PS_typeof(element) == PS_REAL) matrix[i] = element.value.real;
    }
    return 0;
}
