/*
 * Builds, combines and applies 3 x 3 transforms. The factories go through MakeAll and setAll,
 * which fix the storage order, and Concat is the one product behind the pre and post operations.
 * Mapping and inversion read only the top two rows, so no point is divided by a perspective term.
 */
#include "platform/canvas/SkMatrix.h"

#include <algorithm>
#include <cmath>
#include <iterator>

SkMatrix SkMatrix::MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                           SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2)
{
    SkMatrix m;
    m.setAll(scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2);
    return m;
}

SkMatrix& SkMatrix::setAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                           SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2)
{
    const SkScalar values[9] = {scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2};
    std::copy(std::begin(values), std::end(values), fMat);
    return *this;
}

SkMatrix SkMatrix::Translate(SkScalar dx, SkScalar dy) { return MakeAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }

SkMatrix SkMatrix::Scale(SkScalar sx, SkScalar sy) { return MakeAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }

SkMatrix SkMatrix::RotateDeg(SkScalar degrees)
{
    // Exact values at multiples of 90 degrees, so that quarter turns keep
    // pixel-aligned shapes aligned.
    const double turns = std::fmod(static_cast<double>(degrees), 360.0);
    double s = std::sin(turns * (M_PI / 180.0));
    double c = std::cos(turns * (M_PI / 180.0));
    // In doubles the cosine of 90 degrees is about 6e-17, not 0. Rounding makes it exactly 0,
    // which the exact comparisons in rectStaysRect need.
    if (std::fmod(turns, 90.0) == 0.0) {
        s = std::round(s);
        c = std::round(c);
    }
    const auto fs = static_cast<SkScalar>(s);
    const auto fc = static_cast<SkScalar>(c);
    return MakeAll(fc, -fs, 0, fs, fc, 0, 0, 0, 1);
}

SkMatrix SkMatrix::RotateDeg(SkScalar degrees, SkPoint pivot)
{
    // Reads from right to left: the pivot moves to the origin, the turn happens there, and the
    // pivot moves back, so it maps to itself.
    return Concat(Translate(pivot.fX, pivot.fY), Concat(RotateDeg(degrees), Translate(-pivot.fX, -pivot.fY)));
}

SkMatrix SkMatrix::Concat(const SkMatrix& a, const SkMatrix& b)
{
    // The product is built in a separate matrix, so callers may assign it over a or b, as
    // preConcat does.
    SkMatrix m;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            m.fMat[row * 3 + col] = a.fMat[row * 3 + 0] * b.fMat[0 * 3 + col] + a.fMat[row * 3 + 1] * b.fMat[1 * 3 + col]
                                    + a.fMat[row * 3 + 2] * b.fMat[2 * 3 + col];
        }
    }
    return m;
}

bool SkMatrix::isIdentity() const { return *this == SkMatrix(); }

bool SkMatrix::isTranslate() const
{
    return fMat[kMScaleX] == 1 && fMat[kMSkewX] == 0 && fMat[kMSkewY] == 0 && fMat[kMScaleY] == 1;
}

bool SkMatrix::rectStaysRect() const
{
    // The first case is pure scaling, the second a quarter turn, where x and y trade places.
    return (fMat[kMSkewX] == 0 && fMat[kMSkewY] == 0) || (fMat[kMScaleX] == 0 && fMat[kMScaleY] == 0);
}

bool SkMatrix::invert(SkMatrix* inverse) const
{
    const double a = fMat[kMScaleX], b = fMat[kMSkewX], c = fMat[kMTransX];
    const double d = fMat[kMSkewY], e = fMat[kMScaleY], f = fMat[kMTransY];
    const double det = a * e - b * d;
    // A NaN or infinite determinant counts as singular too.
    if (det == 0 || !std::isfinite(det))
        return false;
    const double inv = 1.0 / det;
    // For scale 2 and transX 10 the determinant is 4 and the inverse has scale 0.5 and transX -20
    // / 4 = -5, taking x = 10 back to 0.
    const SkMatrix m = MakeAll(static_cast<SkScalar>(e * inv), static_cast<SkScalar>(-b * inv),
                               static_cast<SkScalar>((b * f - c * e) * inv), static_cast<SkScalar>(-d * inv),
                               static_cast<SkScalar>(a * inv), static_cast<SkScalar>((c * d - a * f) * inv), 0, 0, 1);
    if (inverse)
        *inverse = m;
    return true;
}

SkPoint SkMatrix::mapXY(SkScalar x, SkScalar y) const
{
    return {fMat[kMScaleX] * x + fMat[kMSkewX] * y + fMat[kMTransX], fMat[kMSkewY] * x + fMat[kMScaleY] * y + fMat[kMTransY]};
}

SkVector SkMatrix::mapVector(SkScalar dx, SkScalar dy) const
{
    return {fMat[kMScaleX] * dx + fMat[kMSkewX] * dy, fMat[kMSkewY] * dx + fMat[kMScaleY] * dy};
}

void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const
{
    // Each point is mapped before its slot is written, so dst may be src.
    for (int i = 0; i < count; ++i)
        dst[i] = mapPoint(src[i]);
}

SkRect SkMatrix::mapRect(const SkRect& src) const
{
    const SkPoint corners[4] = {mapXY(src.fLeft, src.fTop), mapXY(src.fRight, src.fTop),
                                mapXY(src.fRight, src.fBottom), mapXY(src.fLeft, src.fBottom)};
    SkRect r;
    r.setBounds(corners, 4);
    return r;
}

SkScalar SkMatrix::meanScale() const
{
    // Scaling by 2 and 8 gives an area factor of 16 and a mean of 4. Mirroring makes the
    // determinant negative, hence the absolute value.
    const double det = static_cast<double>(fMat[kMScaleX]) * fMat[kMScaleY]
                       - static_cast<double>(fMat[kMSkewX]) * fMat[kMSkewY];
    return static_cast<SkScalar>(std::sqrt(std::fabs(det)));
}

bool operator==(const SkMatrix& a, const SkMatrix& b) { return std::equal(a.fMat, a.fMat + 9, b.fMat); }
