#pragma once

// A rectangle with an elliptical radius (x, y) at each corner. Setting
// radii scales them all down together when two meeting on one side would
// overlap, and a corner with either radius at most 0 is square.

#include "platform/canvas/SkRect.h"

class SkRRect {
public:
    enum Corner {
        kUpperLeft_Corner,
        kUpperRight_Corner,
        kLowerRight_Corner,
        kLowerLeft_Corner,
    };

    SkRRect() = default;

    static SkRRect MakeEmpty() { return {}; }
    static SkRRect MakeRect(const SkRect& r) { SkRRect rr; rr.setRect(r); return rr; }
    static SkRRect MakeRectXY(const SkRect& r, SkScalar rx, SkScalar ry) { SkRRect rr; rr.setRectXY(r, rx, ry); return rr; }
    static SkRRect MakeOval(const SkRect& r) { SkRRect rr; rr.setOval(r); return rr; }

    void setEmpty() { *this = SkRRect(); }
    void setRect(const SkRect& r);
    void setRectXY(const SkRect& r, SkScalar rx, SkScalar ry);
    void setOval(const SkRect& r);
    // Radii in the order of Corner.
    void setRectRadii(const SkRect& r, const SkVector radii[4]);

    const SkRect& rect() const { return fRect; }
    const SkRect& getBounds() const { return fRect; }
    SkVector radii(Corner corner) const { return fRadii[corner]; }
    SkScalar width() const { return fRect.width(); }
    SkScalar height() const { return fRect.height(); }
    bool isEmpty() const { return fRect.isEmpty(); }
    // True when every corner is square.
    bool isRect() const;

    // Moves the edges inward by dx and dy into `dst`. Each non-zero radius
    // shrinks by the same amount (grows for a negative inset); a zero radius
    // stays zero, so square corners stay square.
    void inset(SkScalar dx, SkScalar dy, SkRRect* dst) const;
    void inset(SkScalar dx, SkScalar dy) { inset(dx, dy, this); }
    void outset(SkScalar dx, SkScalar dy, SkRRect* dst) const { inset(-dx, -dy, dst); }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy, this); }
    SkRRect makeOffset(SkScalar dx, SkScalar dy) const
    {
        SkRRect rr = *this;
        rr.fRect.offset(dx, dy);
        return rr;
    }

    friend bool operator==(const SkRRect& a, const SkRRect& b);
    friend bool operator!=(const SkRRect& a, const SkRRect& b) { return !(a == b); }

private:
    SkRect fRect;
    SkVector fRadii[4];
};
