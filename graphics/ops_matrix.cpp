// Matrix operators. The matrices they hand out and take, and the points
// they map without a matrix operand, are in device space as PostScript sees
// it: the page's pixels on a raster page (graphics/device_pixels.h).
#include "graphics/device_pixels.h"
#include "graphics/matrix_array.h"
#include "graphics/ops_support.h"
#include "ps/vm.h"

namespace {

// Runs the PostScript matrix operators by number: OPG_matrix_group handles an id itself or passes
// it to a helper, and answers OPG_NOT_HERE for ids it does not hold. Operands are checked on the
// stack, worked on as Matrix values, and the result goes back as six numbers in an operand array
// or as pushed objects. The CTM in PS_GState is the shared state. DevicePixels_Shown converts it
// on the way out and DevicePixels_Taken converts a matrix that replaces it.
bool is_plain_array(const PSObject& o) { return PS_typeof(o) == PS_ARRAY; }

// Fills the array operand on top with m and leaves it there.
int32_t fill_top(GraphCall& call, const Matrix& m) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (!is_plain_array(PS_top())) return call.fail(PSE_typecheck);
    float v[6];
    Matrix_ToValues(m, v);
    // Matrix_ToArray gets the stack slot itself, so the operand becomes the result without a pop
    // or a push.
    if (int32_t e = Matrix_ToArray(&PS_top(), v)) return call.fail(e);
    return 0;
}

// translate, scale and rotate: numbers apply to the CTM; with a matrix on
// top they apply to the identity, which goes into the matrix.
int32_t transform_op(GraphCall& call, int numbers, const char* const* names,
                     void (*apply)(Matrix*, const float*)) {
    if (PS_ocount >= 1 && is_plain_array(PS_top())) {
        // Depth 1 skips the array, so the numbers are checked beneath it. For translate that means
        // three operands, with the numbers at depths 1 and 2.
        if (int32_t e = Op_NeedNumbers(numbers, 1)) return call.fail(e);
        const PSObject array = PS_top();
        --PS_ocount;
        // Two slots serve all three operators. Rotate fills only v[0], and its apply function
        // reads no more than that.
        float v[2];
        Op_PopNumbers(numbers, names, v);
        Matrix m;
        Matrix_Identity(&m);
        apply(&m, v);
        float values[6];
        Matrix_ToValues(m, values);
        PSObject target = array;
        if (int32_t e = Matrix_ToArray(&target, values)) return call.fail(e);
        PS_push(target);
        return 0;
    }
    if (int32_t e = Op_NeedNumbers(numbers)) return call.fail(e);
    float v[2];
    Op_PopNumbers(numbers, names, v);
    apply(&PS_GState.CTM, v);
    return 0;
}

// transform, dtransform, itransform, idtransform.
int32_t point_op(GraphCall& call, void (*map)(const Matrix*, float*, float*)) {
    Matrix m = DevicePixels_Shown(PS_GState.CTM);
    int depth = 0;
    if (PS_ocount >= 1 && is_plain_array(PS_top())) {
        Matrix_FromArray(PS_top(), &m);
        // The array counts as one entry above the point: the number check skips it and the stack
        // count then drops it. Without an array, depth stays 0 and the shown CTM is used.
        depth = 1;
    }
    if (int32_t e = Op_NeedNumbers(2, depth)) return call.fail(e);
    PS_ocount -= depth;
    // y lies above x on the stack, so it has to be popped first.
    const float y = PS_pop_number("y");
    const float x0 = PS_pop_number("x");
    float x = x0, yy = y;
    map(&m, &x, &yy);
    PS_push_real(x);
    PS_push_real(yy);
    return 0;
}

void do_transform(const Matrix* m, float* x, float* y) { Matrix_Transform(m, x, y); }
// Distances ignore the translation part. With [2 0 0 2 10 10], the point 1 1 maps to 12 12, but
// the distance 1 1 maps to 2 2.
void do_dtransform(const Matrix* m, float* x, float* y) { Matrix_DTransform(m, x, y); }

}  // namespace

int32_t OPG_matrix_group(int id, GraphCall& call) {
    GState& g = PS_GState;
    static const char* const translate_names[2] = {"translate.x", "translate.y"};
    static const char* const scale_names[2] = {"scale.x", "scale.y"};
    static const char* const rotate_names[1] = {"rotate"};
    switch (id) {
    case 41: {  // matrix
        PSObject array = PS_newarray(6);
        // A failed allocation shows as a null element pointer, so this test must come before the
        // six entries are written.
        if (!array.value.array) return call.fail(PSE_VMerror);
        Matrix identity;
        Matrix_Identity(&identity);
        float v[6];
        Matrix_ToValues(identity, v);
        for (int i = 0; i < 6; ++i) array.value.array[i] = PS_make_real(v[i]);
        PS_push(array);
        return 0;
    }
    case 42:
        PS_initmatrix();
        return 0;
    case 43: {
        Matrix m;
        return fill_top(call, *Matrix_Identity(&m));
    }
    case 44: {
        Matrix m;
        return fill_top(call, DevicePixels_Shown(*Matrix_Default(&m)));
    }
    case 45:
        return fill_top(call, DevicePixels_Shown(g.CTM));
    case 46:  // setmatrix
    case 50: {  // concat
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (!is_plain_array(PS_top())) return call.fail(PSE_typecheck);
        Matrix m;
        Matrix_Pop(&m);
        // setmatrix replaces the CTM, so its operand is converted back from the space that
        // currentmatrix reports. The operand of concat is relative to the current CTM and is
        // multiplied in unconverted.
        if (id == 46)
            g.CTM = DevicePixels_Taken(m);
        else
            Matrix_Concat(&g.CTM, &m);
        return 0;
    }
    case 47:
        return transform_op(call, 2, translate_names, [](Matrix* m, const float* v) { Matrix_Translate(m, v[0], v[1]); });
    case 48:
        return transform_op(call, 2, scale_names, [](Matrix* m, const float* v) { Matrix_Scale(m, v[0], v[1]); });
    case 49:
        return transform_op(call, 1, rotate_names, [](Matrix* m, const float* v) { Matrix_Rotate(m, v[0]); });
    case 51: {  // concatmatrix m1 m2 m3 -> m3
        if (int32_t e = Op_Need(3)) return call.fail(e);
        if (!is_plain_array(PS_top()) || !is_plain_array(PS_top(1)) || !is_plain_array(PS_top(2)))
            return call.fail(PSE_typecheck);
        Matrix m1, m2;
        Matrix_FromArray(PS_top(2), &m1);
        Matrix_FromArray(PS_top(1), &m2);
        // Matrix_Concat changes its first argument, so m2 now holds the product in which m1
        // applies first. The old contents of m3 are not read.
        Matrix_Concat(&m2, &m1);
        float v[6];
        Matrix_ToValues(m2, v);
        PSObject m3 = PS_top();
        // The product is stored before the operands are dropped, so a failed store finds all three
        // still on the stack.
        if (int32_t e = Matrix_ToArray(&m3, v)) return call.fail(e);
        PS_ocount -= 3;
        PS_push(m3);
        return 0;
    }
    case 52:
        return point_op(call, do_transform);
    case 53:
        return point_op(call, do_dtransform);
    case 54:
        return point_op(call, Matrix_ITransform);
    case 55:
        return point_op(call, Matrix_IDTransform);
    case 56: {  // invertmatrix m1 m2 -> m2
        if (int32_t e = Op_Need(2)) return call.fail(e);
        if (!is_plain_array(PS_top()) || !is_plain_array(PS_top(1))) return call.fail(PSE_typecheck);
        Matrix m;
        Matrix_FromArray(PS_top(1), &m);
        // Any outcome but Done raises undefinedresult here, before the array of m2 is written and
        // while both operands are still stacked.
        if (Matrix_InvertChecked(&m) != MatrixInverse::Done) return call.fail(PSE_undefinedresult);
        float v[6];
        Matrix_ToValues(m, v);
        PSObject m2 = PS_top();
        if (int32_t e = Matrix_ToArray(&m2, v)) return call.fail(e);
        PS_ocount -= 2;
        PS_push(m2);
        return 0;
    }
    default:
        return OPG_NOT_HERE;
    }
}
