// The 6-float transformation matrix and its single-precision arithmetic.
//
// [a b c d tx ty] maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty), the
// PostScript convention. Products are formed in double precision and every
// stored result is rounded to float: the document writers and the DVI
// renderer rely on getting exactly the same numbers from these functions.
// "M := N x M" below means N is applied first (PostScript concat order).
#pragma once

struct Matrix {
    float a, b, c, d, tx, ty;
};

// m := [1 0 0 1 0 0].
Matrix* Matrix_Identity(Matrix* m);
// m := [1 0 0 -1 0 0]; see graphics/device_space.h.
Matrix* Matrix_Default(Matrix* m);
// m := T(tx, ty) x m.
Matrix* Matrix_Translate(Matrix* m, float tx, float ty);
// m := S(sx, sy) x m.
Matrix* Matrix_Scale(Matrix* m, float sx, float sy);
// m := R(degrees) x m; the angle in radians is rounded to float, its sine
// and cosine taken in double precision.
void Matrix_Rotate(Matrix* m, float degrees);
// m := n x m.
Matrix* Matrix_Concat(Matrix* m, const Matrix* n);
// (x, y) := m applied to the point, in place.
void Matrix_Transform(const Matrix* m, float* x, float* y);
// (x, y) := m applied to the distance (no translation), in place.
const Matrix* Matrix_DTransform(const Matrix* m, float* x, float* y);
// Inverse distance; left unchanged when the determinant (rounded to float)
// is 0.
void Matrix_IDTransform(const Matrix* m, float* x, float* y);
// Removes the translation, then Matrix_IDTransform: a singular matrix only
// removes the translation.
void Matrix_ITransform(const Matrix* m, float* x, float* y);
// m := m^-1 in place; nothing changes when the determinant is 0.
void Matrix_Invert(Matrix* m);

// Result of Matrix_InvertChecked.
enum class MatrixInverse { Done, Singular };
// As Matrix_Invert, with a diagonal shortcut when b = c = 0; a singular
// matrix (a or d 0 on the diagonal path, determinant exactly 0 otherwise)
// gives Singular and leaves m unchanged. The operators turn Singular into
// "undefinedresult".
MatrixInverse Matrix_InvertChecked(Matrix* m);

// The six values in array order.
inline void Matrix_ToValues(const Matrix& m, float out[6]) {
    out[0] = m.a; out[1] = m.b; out[2] = m.c; out[3] = m.d; out[4] = m.tx; out[5] = m.ty;
}
inline Matrix Matrix_FromValues(const float v[6]) { return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}; }
