/*
 * Composes, applies and inverts affine matrices of six floats, working in place on the caller's
 * matrix or point and keeping no state between calls. Operands are widened to double and rounded()
 * narrows each result as it is stored. The composing functions put the new step in front of the
 * existing matrix, so a point meets the latest step first. The inverting functions share
 * determinant(), except that Matrix_InvertChecked tests diagonal matrices by their two factors.
 */
#include "graphics/matrix.h"

#include <cmath>

namespace {

float rounded(double v) { return static_cast<float>(v); }

// Determinant rounded to single precision: both inversions and the
// inverse distance test this rounded value against 0.
float determinant(const Matrix* m) {
    // Narrowing can turn a tiny determinant into 0: with a = d = 1e-30 and b = c = 0 the product
    // 1e-60 is below the float range, so the matrix counts as singular.
    return rounded(static_cast<double>(m->a) * m->d - static_cast<double>(m->c) * m->b);
}

}  // namespace

Matrix* Matrix_Identity(Matrix* m) {
    *m = Matrix{1, 0, 0, 1, 0, 0};
    return m;
}

// Mirrors y: (3, 4) goes to (3, -4).
Matrix* Matrix_Default(Matrix* m) {
    *m = Matrix{1, 0, 0, -1, 0, 0};
    return m;
}

Matrix* Matrix_Translate(Matrix* m, float tx, float ty) {
    // The move is measured in the matrix's own units: with a = 2, c = 0 and tx = 5, moving by 3
    // gives 11. The next line does not read tx, so no copy is needed.
    m->tx = rounded(static_cast<double>(m->a) * tx + static_cast<double>(m->c) * ty + m->tx);
    m->ty = rounded(static_cast<double>(m->b) * tx + static_cast<double>(m->d) * ty + m->ty);
    return m;
}

Matrix* Matrix_Scale(Matrix* m, float sx, float sy) {
    // sx belongs to a and b, sy to c and d. The translation is untouched, so the origin stays
    // where it was.
    m->a = rounded(static_cast<double>(m->a) * sx);
    m->b = rounded(static_cast<double>(m->b) * sx);
    m->c = rounded(static_cast<double>(m->c) * sy);
    m->d = rounded(static_cast<double>(m->d) * sy);
    return m;
}

void Matrix_Rotate(Matrix* m, float degrees) {
    // The rounded angle shows in the result: at 90 degrees the cosine is about -4.4e-8, not 0.
    const float radians = rounded(degrees * 0.017453292519943295);
    const double s = std::sin(static_cast<double>(radians));
    const double k = std::cos(static_cast<double>(radians));
    // Each new value mixes two old ones, so the old matrix must survive the assignments.
    const Matrix o = *m;
    m->a = rounded(k * o.a + s * o.c);
    m->b = rounded(k * o.b + s * o.d);
    m->c = rounded(k * o.c - s * o.a);
    m->d = rounded(k * o.d - s * o.b);
}

Matrix* Matrix_Concat(Matrix* m, const Matrix* n) {
    const Matrix o = *m;
    const Matrix p = *n;  // n may be m itself
    m->a = rounded(static_cast<double>(o.a) * p.a + static_cast<double>(o.c) * p.b);
    m->b = rounded(static_cast<double>(o.b) * p.a + static_cast<double>(o.d) * p.b);
    m->c = rounded(static_cast<double>(o.a) * p.c + static_cast<double>(o.c) * p.d);
    m->d = rounded(static_cast<double>(o.b) * p.c + static_cast<double>(o.d) * p.d);
    m->tx = rounded(static_cast<double>(o.a) * p.tx + static_cast<double>(o.c) * p.ty + o.tx);
    m->ty = rounded(static_cast<double>(o.b) * p.tx + static_cast<double>(o.d) * p.ty + o.ty);
    return m;
}

void Matrix_Transform(const Matrix* m, float* x, float* y) {
    // Both coordinates are read first, because the second result still needs the old x.
    const double px = *x, py = *y;
    *x = rounded(m->a * px + m->c * py + m->tx);
    *y = rounded(m->b * px + m->d * py + m->ty);
}

const Matrix* Matrix_DTransform(const Matrix* m, float* x, float* y) {
    const double px = *x, py = *y;
    *x = rounded(m->a * px + m->c * py);
    *y = rounded(m->b * px + m->d * py);
    return m;
}

void Matrix_IDTransform(const Matrix* m, float* x, float* y) {
    const float det = determinant(m);
    // The caller gets no sign that nothing was done; Matrix_InvertChecked is the one that reports
    // it.
    if (det == 0) return;
    const double px = *x, py = *y;
    *x = rounded((m->d * px - m->c * py) / det);
    *y = rounded((m->a * py - m->b * px) / det);
}

void Matrix_ITransform(const Matrix* m, float* x, float* y) {
    *x = rounded(static_cast<double>(*x) - m->tx);
    *y = rounded(static_cast<double>(*y) - m->ty);
    // The translation has to go first, as the forward mapping adds it last: with a scale of 2 and
    // tx = 5, 11 becomes 6 and then 3.
    Matrix_IDTransform(m, x, y);
}

void Matrix_Invert(Matrix* m) {
    const float det = determinant(m);
    if (det == 0) return;
    const Matrix o = *m;
    m->a = rounded(o.d / static_cast<double>(det));
    m->b = rounded(-o.b / static_cast<double>(det));
    m->c = rounded(-o.c / static_cast<double>(det));
    m->d = rounded(o.a / static_cast<double>(det));
    // Computed from the old fields and divided once, where Matrix_InvertChecked multiplies by
    // inverse fields already rounded. The last digits can differ, so the two are not
    // interchangeable where exact numbers matter.
    m->tx = rounded(-(static_cast<double>(o.d) * o.tx - static_cast<double>(o.c) * o.ty) / det);
    m->ty = rounded(-(static_cast<double>(o.a) * o.ty - static_cast<double>(o.b) * o.tx) / det);
}

MatrixInverse Matrix_InvertChecked(Matrix* m) {
    const Matrix o = *m;
    // The result is built apart, so a Singular return leaves m as it was.
    Matrix r;
    // Each axis is inverted by itself, without the determinant: a = d = 1e-30 succeeds here,
    // though Matrix_Invert leaves such a matrix unchanged.
    if (o.b == 0 && o.c == 0) {
        if (o.a == 0 || o.d == 0) return MatrixInverse::Singular;
        r.a = rounded(1.0 / o.a);
        r.d = rounded(1.0 / o.d);
        r.b = r.c = 0;
        // With a = 2 and tx = 6 the inverse has a = 0.5 and tx = -3, which takes 6 back to 0.
        r.tx = rounded(-static_cast<double>(o.tx) * r.a);
        r.ty = rounded(-static_cast<double>(o.ty) * r.d);
    } else {
        const float det = determinant(&o);
        if (det == 0) return MatrixInverse::Singular;
        r.a = rounded(o.d / static_cast<double>(det));
        r.b = rounded(-o.b / static_cast<double>(det));
        r.c = rounded(-o.c / static_cast<double>(det));
        r.d = rounded(o.a / static_cast<double>(det));
        r.tx = rounded(-(static_cast<double>(r.a) * o.tx + static_cast<double>(r.c) * o.ty));
        r.ty = rounded(-(static_cast<double>(r.b) * o.tx + static_cast<double>(r.d) * o.ty));
    }
    *m = r;
    return MatrixInverse::Done;
}
