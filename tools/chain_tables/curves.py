"""Shapes of the generated curves.

Each builder draws a smooth curve through the telling points of
telling_points.py, samples it at the table's points and then makes sure that
the table, read the way its reader reads it (linear interpolation between
points), reproduces every telling value: exactly for the tables of doubles,
to the nearest step for the tables held in tenths or hundredths of a dB.
Every builder checks the shape it promises and raises ValueError otherwise.
"""

import math

from .monotone_cubic import MonotoneCubic
from . import telling_points as tp


def _distribute(values, position, target, pinned):
    """Moves the unpinned neighbours of a fractional position so that their interpolation gives target."""
    a = math.floor(position)
    t = position - a
    if t == 0.0:
        values[a] = target
        pinned.add(a)
        return
    b = a + 1
    residual = target - ((1.0 - t) * values[a] + t * values[b])
    if a in pinned and b in pinned:
        raise ValueError(f"both neighbours of {position} are fixed")
    if a in pinned:
        values[b] += residual / t
    elif b in pinned:
        values[a] += residual / (1.0 - t)
    else:
        values[a] += residual
        values[b] += residual


def interpolate(values, position):
    a = math.floor(position)
    t = position - a
    if t == 0.0:
        return values[a]
    return (1.0 - t) * values[a] + t * values[a + 1]


def _check_monotone(values, direction, name):
    for i in range(1, len(values)):
        if (values[i] - values[i - 1]) * direction < 0.0:
            raise ValueError(f"{name} is not monotone at point {i}")


# Tube curves: point i lies at x = (i - 4095) / 1023.75; point 8191 holds 0.

TUBE_POINTS = 8192
TUBE_CENTRE = 4095
TUBE_SCALE = 1023.75


def tube_curve(index):
    ys = list(tp.TUBE_CURVES[index])
    xs = list(tp.TUBE_CURVE_X)
    centre = xs.index(0.25)
    xs.insert(centre, 0.0)
    ys.insert(centre, 0.0)
    shape = MonotoneCubic(xs, ys)
    values = [shape((i - TUBE_CENTRE) / TUBE_SCALE) for i in range(TUBE_POINTS - 1)] + [0.0]
    pinned = {TUBE_CENTRE, TUBE_POINTS - 1}
    values[TUBE_CENTRE] = 0.0
    for x, y in zip(tp.TUBE_CURVE_X, tp.TUBE_CURVES[index]):
        _distribute(values, TUBE_SCALE * x + TUBE_CENTRE, y, pinned)
    direction = 1.0 if ys[-1] > ys[0] else -1.0
    _check_monotone(values[:-1], direction, f"tube curve {index}")
    return values


# The preamp curve: same index rule as the tube curves, 4752 points.

PREAMP_POINTS = 4752


def _hermite(y0, y1, m0, m1, t, h):
    t2 = t * t
    t3 = t2 * t
    return ((2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1
            + (t3 - t2) * h * m1)


def preamp_curve():
    """Falls from its first points to a flat minimum, then rises ever faster to its end.

    The fall is a power curve whose start continues the step between the two
    first points and which arrives at the minimum with zero slope; the rise is
    two convex Hermite pieces through the value at point 4000.
    """
    low = tp.PREAMP_MINIMUM_INDEX
    first_step = tp.PREAMP_SECOND - tp.PREAMP_FIRST
    drop = tp.PREAMP_SECOND - tp.PREAMP_MINIMUM
    span = low - 1
    power = -first_step * span / drop
    values = [tp.PREAMP_FIRST]
    for i in range(1, low + 1):
        s = (i - 1) / span
        values.append(tp.PREAMP_MINIMUM + drop * (1.0 - s) ** power)
    # Slopes (per point) at point 4000 and at the end, chosen so that both pieces stay convex.
    rise = (tp.PREAMP_AT_4000 - tp.PREAMP_MINIMUM) / (4000 - low)
    end_rise = (tp.PREAMP_LAST - tp.PREAMP_AT_4000) / (PREAMP_POINTS - 1 - 4000)
    slope_4000 = 2.5 * rise
    slope_end = 2.0 * end_rise - slope_4000 * 0.5
    for i in range(low + 1, 4001):
        values.append(_hermite(tp.PREAMP_MINIMUM, tp.PREAMP_AT_4000, 0.0, slope_4000, (i - low) / (4000 - low),
                               4000 - low))
    for i in range(4001, PREAMP_POINTS):
        h = PREAMP_POINTS - 1 - 4000
        values.append(_hermite(tp.PREAMP_AT_4000, tp.PREAMP_LAST, slope_4000, slope_end, (i - 4000) / h, h))
    values[1] = tp.PREAMP_SECOND
    values[low] = tp.PREAMP_MINIMUM
    values[4000] = tp.PREAMP_AT_4000
    values[-1] = tp.PREAMP_LAST
    _check_monotone(values[1:low + 1], -1.0, "preamp fall")
    _check_monotone(values[low:], 1.0, "preamp rise")
    if min(values) != tp.PREAMP_MINIMUM:
        raise ValueError("preamp minimum")
    return values


# Tape transfer curves: 4097 points, point 2048 at input 0.

TAPE_POINTS = 4097
TAPE_CENTRE = 2048


def _check_steepening(values, name, window=128):
    """The fall over successive windows grows from the centre out to both ends."""
    for start, step in ((TAPE_CENTRE, window), (TAPE_CENTRE, -window)):
        falls = [abs(values[p + step] - values[p]) for p in range(start, 0 if step < 0 else TAPE_POINTS - 1, step)
                 if 0 <= p + step < TAPE_POINTS]
        if any(b < a for a, b in zip(falls, falls[1:])):
            raise ValueError(f"{name} does not steepen towards its ends")


def _cassette_curve(index):
    """Curves 0 to 3 over inputs -2..+2: f(u) = u |u| g(u), g smooth on each side with g(0) = 0.

    With g growing from 0 the curve starts as a cube: flat at the centre with
    continuous curvature there. Each side keeps its own strength, since the
    two sides are not mirror images of each other.
    """
    points = tp.TAPE_CURVE_POINTS
    ys = tp.TAPE_CURVES[index]
    sides = []
    for side in (1.0, -1.0):
        knots = sorted((abs(u), y / (u * abs(u))) for u, y in
                       (((p - TAPE_CENTRE) / 1024.0, y) for p, y in zip(points, ys)) if u * side > 0.0)
        sides.append(MonotoneCubic([0.0] + [k[0] for k in knots], [0.0] + [k[1] for k in knots]))
    values = []
    for i in range(TAPE_POINTS):
        u = (i - TAPE_CENTRE) / 1024.0
        g = sides[0](u) if u >= 0.0 else sides[1](-u)
        values.append(u * abs(u) * g)
    for p, y in zip(points, ys):
        values[p] = y
    _check_monotone(values, -1.0, f"tape curve {index}")
    _check_steepening(values, f"tape curve {index}")
    return values


def _eight_track_curve():
    """Curve 4 over companded inputs -1..+1: quadratic at the centre, flattening at both ends.

    Around the centre the curve is c x |c|, so that the kernel's gain ratio
    curve(sqrt(|w|)) / w starts near 1 for small signals.
    """
    ys = tp.TAPE_CURVES[4]
    us = [(p - TAPE_CENTRE) / 2048.0 for p in tp.TAPE_CURVE_POINTS]
    centre = us.index(0.0)
    fixed = {centre: 0.0, centre - 1: 2.0 * ys[centre - 1] / us[centre - 1],
             centre + 1: 2.0 * ys[centre + 1] / us[centre + 1]}
    shape = MonotoneCubic(us, ys, fixed)
    values = [shape((i - TAPE_CENTRE) / 2048.0) for i in range(TAPE_POINTS)]
    for p, y in zip(tp.TAPE_CURVE_POINTS, ys):
        values[p] = y
    _check_monotone(values, 1.0, "tape curve 4")
    return values


def tape_curve(index):
    return _cassette_curve(index) if index < 4 else _eight_track_curve()


# Hiss curves: 1025 points in tenths of a dB, point i at i x 46.875 Hz.

HISS_LENGTH = 1025


def hiss_curve(model):
    """Smooth in log frequency; point 1 repeats point 0, which is the maximum."""
    tenths = tp.HISS_CURVES[model]
    xs = [0.0] + [math.log2(p) for p in tp.HISS_POINTS[1:]]
    shape = MonotoneCubic(xs, [float(tenths[0])] + [float(v) for v in tenths[1:]])
    values = [tenths[0]] + [round(shape(math.log2(i))) for i in range(1, HISS_LENGTH)]
    for p, v in zip(tp.HISS_POINTS, tenths):
        if values[p] != v:
            raise ValueError(f"hiss curve {model} misses point {p}")
    if values[1] != values[0] or max(values) != values[0]:
        raise ValueError(f"hiss curve {model} must peak at point 0")
    return values


# Magnitude responses: 8192 points in hundredths of a dB.

RESPONSE_POINTS = 8192


def point_spacing_hz(response):
    return 48000.0 / (8192.0 if response.tube else 8191.0)


def _response_constraints(response):
    """(position, hundredths) of every telling value read between points."""
    spacing = point_spacing_hz(response)
    return [(hz / spacing, v) for hz, v in zip(tp.RESPONSE_HZ[1:], response.values[1:-1])]


def response_curve(response):
    """Smooth in log frequency (log of f + one point spacing, so that 0 Hz has a place).

    The curve goes through the telling values, peaks at the maximum on the
    point nearest its frequency and falls to the last point. After rounding to
    hundredths, the neighbours of each telling frequency are chosen among the
    two nearest steps so that their interpolation lands on the telling value.
    """
    spacing = point_spacing_hz(response)
    peak = round(response.peak_hz / spacing)
    last = RESPONSE_POINTS - 1
    knots = {0.0: response.values[0], last * spacing: response.values[-1], peak * spacing: response.maximum}
    for hz, v in zip(tp.RESPONSE_HZ[1:], response.values[1:-1]):
        knots[hz] = v
    hz_sorted = sorted(knots)
    # Flat at 0 Hz, as a magnitude response is an even function of frequency.
    shape = MonotoneCubic([math.log(hz + spacing) for hz in hz_sorted], [float(knots[hz]) for hz in hz_sorted],
                          {0: 0.0})
    values = [shape(math.log(i * spacing + spacing)) for i in range(RESPONSE_POINTS)]

    pinned = {0, last, peak}
    values[0], values[last], values[peak] = response.values[0], response.values[-1], response.maximum
    constraints = _response_constraints(response)
    for position, target in constraints:
        _distribute(values, position, target, pinned)
    steps = [round(v) for v in values]
    for position, target in constraints:
        a = math.floor(position)
        choices = []
        for qa in ([steps[a]] if a in pinned else [math.floor(values[a]), math.ceil(values[a])]):
            for qb in ([steps[a + 1]] if a + 1 in pinned else [math.floor(values[a + 1]), math.ceil(values[a + 1])]):
                t = position - a
                error = abs((1.0 - t) * qa + t * qb - target)
                # Among equally good pairs, the one nearest the smooth curve.
                choices.append((round(error, 9), abs(qa - values[a]) + abs(qb - values[a + 1]), qa, qb))
        error, _, steps[a], steps[a + 1] = min(choices)
        if error > 0.5:
            raise ValueError(f"{response.name} misses {target} at point {position}")
    _check_response(response, steps, peak)
    return steps


def _check_response(response, steps, peak):
    if max(steps) != response.maximum or steps[peak] != response.maximum:
        raise ValueError(f"{response.name}: maximum")
    limit = 127 if response.delta_width == 1 else 32767
    for i in range(1, len(steps)):
        if not -limit - 1 <= steps[i] - steps[i - 1] <= limit:
            raise ValueError(f"{response.name}: step {i} too wide for its deltas")
