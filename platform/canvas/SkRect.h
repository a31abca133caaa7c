#pragma once

// An axis-aligned rectangle by its edges. Left <= right and top <= bottom
// make it sorted; an unsorted or zero-area rectangle is empty.

#include "platform/canvas/SkPoint.h"

#include <algorithm>
#include <cmath>

struct SkRect {
    SkScalar fLeft = 0;
    SkScalar fTop = 0;
    SkScalar fRight = 0;
    SkScalar fBottom = 0;

    static constexpr SkRect MakeEmpty() { return {0, 0, 0, 0}; }
    static constexpr SkRect MakeLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return {l, t, r, b}; }
    static constexpr SkRect MakeXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return {x, y, x + w, y + h}; }
    static constexpr SkRect MakeWH(SkScalar w, SkScalar h) { return {0, 0, w, h}; }

    constexpr SkScalar left() const { return fLeft; }
    constexpr SkScalar top() const { return fTop; }
    constexpr SkScalar right() const { return fRight; }
    constexpr SkScalar bottom() const { return fBottom; }
    constexpr SkScalar x() const { return fLeft; }
    constexpr SkScalar y() const { return fTop; }
    constexpr SkScalar width() const { return fRight - fLeft; }
    constexpr SkScalar height() const { return fBottom - fTop; }
    constexpr SkScalar centerX() const { return 0.5f * (fLeft + fRight); }
    constexpr SkScalar centerY() const { return 0.5f * (fTop + fBottom); }
    constexpr SkPoint center() const { return {centerX(), centerY()}; }

    // True unless left < right and top < bottom (so also for NaN edges).
    constexpr bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    constexpr bool isSorted() const { return fLeft <= fRight && fTop <= fBottom; }
    bool isFinite() const
    {
        return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) && std::isfinite(fBottom);
    }

    void setEmpty() { *this = MakeEmpty(); }
    void setLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { *this = {l, t, r, b}; }
    void setXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { *this = MakeXYWH(x, y, w, h); }
    void setWH(SkScalar w, SkScalar h) { *this = MakeWH(w, h); }
    // The bounds of `count` points; empty (all zero) for none.
    void setBounds(const SkPoint pts[], int count)
    {
        if (count <= 0) {
            setEmpty();
            return;
        }
        *this = {pts[0].fX, pts[0].fY, pts[0].fX, pts[0].fY};
        for (int i = 1; i < count; ++i) {
            fLeft = std::min(fLeft, pts[i].fX);
            fTop = std::min(fTop, pts[i].fY);
            fRight = std::max(fRight, pts[i].fX);
            fBottom = std::max(fBottom, pts[i].fY);
        }
    }

    void offset(SkScalar dx, SkScalar dy) { fLeft += dx; fTop += dy; fRight += dx; fBottom += dy; }
    void offset(const SkVector& d) { offset(d.fX, d.fY); }
    // Moves every edge inward by dx and dy (outward when negative).
    void inset(SkScalar dx, SkScalar dy) { fLeft += dx; fTop += dy; fRight -= dx; fBottom -= dy; }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy); }
    SkRect makeOffset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.offset(dx, dy); return r; }
    SkRect makeInset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.inset(dx, dy); return r; }
    SkRect makeOutset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.outset(dx, dy); return r; }
    SkRect makeSorted() const
    {
        return {std::min(fLeft, fRight), std::min(fTop, fBottom), std::max(fLeft, fRight), std::max(fTop, fBottom)};
    }
    void sort() { *this = makeSorted(); }

    // Grows to hold `r`; an empty `r` changes nothing and an empty this becomes `r`.
    void join(const SkRect& r)
    {
        if (r.isEmpty())
            return;
        if (isEmpty()) {
            *this = r;
            return;
        }
        fLeft = std::min(fLeft, r.fLeft);
        fTop = std::min(fTop, r.fTop);
        fRight = std::max(fRight, r.fRight);
        fBottom = std::max(fBottom, r.fBottom);
    }
    // Becomes the common part with `r` and returns true when that is not empty;
    // otherwise stays unchanged and returns false.
    bool intersect(const SkRect& r)
    {
        const SkRect common{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight),
                            std::min(fBottom, r.fBottom)};
        if (common.isEmpty())
            return false;
        *this = common;
        return true;
    }
    bool contains(SkScalar x, SkScalar y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }

    friend bool operator==(const SkRect& a, const SkRect& b)
    {
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    friend bool operator!=(const SkRect& a, const SkRect& b) { return !(a == b); }
};
