"""Piecewise cubic Hermite interpolation with shape-preserving slopes.

The slopes follow Fritsch and Carlson (the rule known as PCHIP): at an inner
knot the weighted harmonic mean of the two neighbouring secants, 0 where the
data turn; at an end the three-point formula, limited so that it keeps the
sign of the end secant. Between two knots the curve therefore never leaves
the range of their values, so a maximum of the data is the maximum of the
curve and monotone data give a monotone curve. Single slopes can be fixed by
the caller (for example 0 at a flat centre).
"""

import bisect


def _sign(value):
    return (value > 0) - (value < 0)


def _end_slope(h0, h1, d0, d1):
    slope = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
    if _sign(slope) != _sign(d0):
        return 0.0
    if _sign(d0) != _sign(d1) and abs(slope) > abs(3.0 * d0):
        return 3.0 * d0
    return slope


def shape_preserving_slopes(xs, ys):
    """Fritsch-Carlson slopes at every knot."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    d = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    if n == 2:
        return [d[0], d[0]]
    slopes = [0.0] * n
    for k in range(1, n - 1):
        if d[k - 1] * d[k] <= 0.0:
            continue
        w1 = 2.0 * h[k] + h[k - 1]
        w2 = h[k] + 2.0 * h[k - 1]
        slopes[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k])
    slopes[0] = _end_slope(h[0], h[1], d[0], d[1])
    slopes[-1] = _end_slope(h[-1], h[-2], d[-1], d[-2])
    return slopes


class MonotoneCubic:
    """A C1 curve through (xs, ys); fixed_slopes maps knot indices to slopes."""

    def __init__(self, xs, ys, fixed_slopes=None):
        if any(b <= a for a, b in zip(xs, xs[1:])):
            raise ValueError("knots must increase")
        self.xs = list(xs)
        self.ys = list(ys)
        self.slopes = shape_preserving_slopes(self.xs, self.ys)
        for k, slope in (fixed_slopes or {}).items():
            self.slopes[k] = slope

    def __call__(self, x):
        k = min(max(bisect.bisect_right(self.xs, x) - 1, 0), len(self.xs) - 2)
        h = self.xs[k + 1] - self.xs[k]
        t = (x - self.xs[k]) / h
        t2 = t * t
        t3 = t2 * t
        return ((2 * t3 - 3 * t2 + 1) * self.ys[k] + (t3 - 2 * t2 + t) * h * self.slopes[k]
                + (-2 * t3 + 3 * t2) * self.ys[k + 1] + (t3 - t2) * h * self.slopes[k + 1])
