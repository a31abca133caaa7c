/*
 * Holds two scalars that serve as a position or a direction, with the arithmetic the rest of the
 * drawing code builds on. Lengths, distances and normalize() share one square-root formula, so
 * they share its range limits. The operators return new values, while set, offset, normalize and
 * the compound assignments change the point in place.
 */
#pragma once

// A point or vector in two dimensions.

#include "platform/canvas/SkTypes.h"

#include <cmath>

struct SkPoint {
    SkScalar fX = 0;
    SkScalar fY = 0;

    static constexpr SkPoint Make(SkScalar x, SkScalar y) { return {x, y}; }

    constexpr SkScalar x() const { return fX; }
    constexpr SkScalar y() const { return fY; }
    void set(SkScalar x, SkScalar y) { fX = x; fY = y; }
    void offset(SkScalar dx, SkScalar dy) { fX += dx; fY += dy; }
    bool isZero() const { return fX == 0 && fY == 0; }
    bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }

    SkScalar length() const { return Length(fX, fY); }
    static SkScalar Length(SkScalar x, SkScalar y) { return std::sqrt(x * x + y * y); }
    static SkScalar Distance(const SkPoint& a, const SkPoint& b) { return Length(a.fX - b.fX, a.fY - b.fY); }
    static SkScalar DotProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fX + a.fY * b.fY; }
    // Positive when b lies clockwise of a on a y-down surface: (1, 0) and (0, 1) give 1, swapped
    // they give -1.
    static SkScalar CrossProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fY - a.fY * b.fX; }
    // Scales to unit length; false (and unchanged) for a zero or non-finite vector.
    bool normalize()
    {
        const SkScalar len = length();
        // Written as a negation so that a NaN length fails too. A vector so small that its squares
        // underflow to 0 is also refused.
        if (!(len > 0) || !std::isfinite(len))
            return false;
        fX /= len;
        fY /= len;
        return true;
    }

    SkPoint operator-() const { return {-fX, -fY}; }
    SkPoint& operator+=(const SkPoint& v) { fX += v.fX; fY += v.fY; return *this; }
    SkPoint& operator-=(const SkPoint& v) { fX -= v.fX; fY -= v.fY; return *this; }
    SkPoint operator*(SkScalar s) const { return {fX * s, fY * s}; }
    friend SkPoint operator+(const SkPoint& a, const SkPoint& b) { return {a.fX + b.fX, a.fY + b.fY}; }
    friend SkPoint operator-(const SkPoint& a, const SkPoint& b) { return {a.fX - b.fX, a.fY - b.fY}; }
    // Exact comparison: a point with a NaN coordinate does not even equal itself.
    friend bool operator==(const SkPoint& a, const SkPoint& b) { return a.fX == b.fX && a.fY == b.fY; }
    friend bool operator!=(const SkPoint& a, const SkPoint& b) { return !(a == b); }
};

using SkVector = SkPoint;
