/*
 * Converts between a Matrix and PostScript array objects. Reading is lenient about length and
 * element type, while writing is checked before the first store. Popping is the same read applied
 * to the stack top.
 */
#include "graphics/matrix_array.h"

#include <algorithm>

#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/save.h"
#include "ps/store_gate.h"

int32_t Matrix_FromArray(const PSObject& array, Matrix* out) {
    if (!PS_is_arraylike(array)) return PSE_typecheck;
    float v[6] = {0, 0, 0, 0, 0, 0};
    const uint32_t n = std::min<uint32_t>(array.length, 6);
    for (uint32_t i = 0; i < n; ++i) {
        const PSObject& e = array.value.array[i];
        if (PS_typeof(e) == PS_INTEGER)
            v[i] = static_cast<float>(e.value.integer);
        else if (PS_typeof(e) == PS_REAL)
            v[i] = e.value.real;
    }
    *out = Matrix_FromValues(v);
    return 0;
}

int32_t Matrix_Pop(Matrix* out) {
    if (PS_ocount <= 0) return PSE_stackunderflow;
    const PSObject array = PS_top();
    // The operand leaves the stack before its type is examined, so after a typecheck from the read
    // it is already gone.
    --PS_ocount;
    return Matrix_FromArray(array, out);
}

int32_t Matrix_ToArray(PSObject* array, const float values[6]) {
    if (!PS_is_arraylike(*array)) return PSE_typecheck;
    // A four-element array takes values[0] to values[3]; the last two are dropped without an
    // error.
    const uint32_t n = std::min<uint32_t>(array->length, 6);
    // A read-only matrix, or one of the program's (a font's FontMatrix),
    // is refused by the store gate before anything changes.
    if (int32_t e = PS_ArrayStoreCheck(*array, PS_make_real(0))) return e;
    for (uint32_t i = 0; i < n; ++i)
        if (int32_t e = PS_arrayput(*array, i, PS_make_real(values[i]))) return e;
    return 0;
}
