#pragma once

// A 3 x 3 transform of points (x, y, 1), stored row by row:
//
//   | scaleX  skewX   transX |
//   | skewY   scaleY  transY |
//   | 0       0       1      |
//
// The canvas only uses affine matrices; the bottom row is kept for MakeAll
// and get but is not used to map. JUCE's AffineTransform (mat00, mat01,
// mat02, mat10, mat11, mat12) is MakeAll(mat00, mat01, mat02, mat10, mat11,
// mat12, 0, 0, 1).
//
// "pre" operations apply the new transform before this one (to the points
// first); "post" operations apply it after.

#include "platform/canvas/SkRect.h"

class SkMatrix {
public:
    enum {
        kMScaleX = 0,
        kMSkewX = 1,
        kMTransX = 2,
        kMSkewY = 3,
        kMScaleY = 4,
        kMTransY = 5,
        kMPersp0 = 6,
        kMPersp1 = 7,
        kMPersp2 = 8,
    };

    constexpr SkMatrix() = default;   // identity

    static SkMatrix I() { return {}; }
    static SkMatrix MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                            SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2);
    static SkMatrix Translate(SkScalar dx, SkScalar dy);
    static SkMatrix Scale(SkScalar sx, SkScalar sy);
    // Rotation by `degrees`, clockwise on a y-down surface.
    static SkMatrix RotateDeg(SkScalar degrees);
    static SkMatrix RotateDeg(SkScalar degrees, SkPoint pivot);
    // a applied after b: maps p to a(b(p)).
    static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b);

    SkMatrix& setIdentity() { return *this = SkMatrix(); }
    SkMatrix& reset() { return setIdentity(); }
    SkMatrix& setAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                     SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2);
    SkMatrix& setTranslate(SkScalar dx, SkScalar dy) { return *this = Translate(dx, dy); }
    SkMatrix& setScale(SkScalar sx, SkScalar sy) { return *this = Scale(sx, sy); }
    SkMatrix& setRotate(SkScalar degrees) { return *this = RotateDeg(degrees); }
    SkMatrix& setRotate(SkScalar degrees, SkScalar px, SkScalar py) { return *this = RotateDeg(degrees, {px, py}); }
    SkMatrix& setConcat(const SkMatrix& a, const SkMatrix& b) { return *this = Concat(a, b); }

    SkMatrix& preTranslate(SkScalar dx, SkScalar dy) { return preConcat(Translate(dx, dy)); }
    SkMatrix& preScale(SkScalar sx, SkScalar sy) { return preConcat(Scale(sx, sy)); }
    SkMatrix& preRotate(SkScalar degrees) { return preConcat(RotateDeg(degrees)); }
    SkMatrix& preRotate(SkScalar degrees, SkScalar px, SkScalar py) { return preConcat(RotateDeg(degrees, {px, py})); }
    SkMatrix& preConcat(const SkMatrix& other) { return *this = Concat(*this, other); }
    SkMatrix& postTranslate(SkScalar dx, SkScalar dy) { return postConcat(Translate(dx, dy)); }
    SkMatrix& postScale(SkScalar sx, SkScalar sy) { return postConcat(Scale(sx, sy)); }
    SkMatrix& postRotate(SkScalar degrees) { return postConcat(RotateDeg(degrees)); }
    SkMatrix& postConcat(const SkMatrix& other) { return *this = Concat(other, *this); }

    SkScalar get(int index) const { return fMat[index]; }
    SkScalar operator[](int index) const { return fMat[index]; }
    SkMatrix& set(int index, SkScalar value) { fMat[index] = value; return *this; }
    SkScalar getScaleX() const { return fMat[kMScaleX]; }
    SkScalar getScaleY() const { return fMat[kMScaleY]; }
    SkScalar getSkewX() const { return fMat[kMSkewX]; }
    SkScalar getSkewY() const { return fMat[kMSkewY]; }
    SkScalar getTranslateX() const { return fMat[kMTransX]; }
    SkScalar getTranslateY() const { return fMat[kMTransY]; }

    bool isIdentity() const;
    // True when the matrix only translates.
    bool isTranslate() const;
    // True when axis-aligned rectangles map to axis-aligned rectangles.
    bool rectStaysRect() const;
    // Writes the inverse and returns true; false (nothing written) when singular.
    bool invert(SkMatrix* inverse) const;

    SkPoint mapXY(SkScalar x, SkScalar y) const;
    SkPoint mapPoint(SkPoint p) const { return mapXY(p.fX, p.fY); }
    // Maps a vector: the linear part only, no translation.
    SkVector mapVector(SkScalar dx, SkScalar dy) const;
    void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
    void mapPoints(SkPoint pts[], int count) const { mapPoints(pts, pts, count); }
    // The bounds of the mapped corners.
    SkRect mapRect(const SkRect& src) const;
    // The factor by which the matrix scales lengths, as the square root of
    // the absolute area scale (the geometric mean of the two axis scales).
    SkScalar meanScale() const;

    friend bool operator==(const SkMatrix& a, const SkMatrix& b);
    friend bool operator!=(const SkMatrix& a, const SkMatrix& b) { return !(a == b); }

private:
    SkScalar fMat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
