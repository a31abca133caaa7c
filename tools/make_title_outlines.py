#!/usr/bin/python3
"""Writes resources/title_outlines.json, the glyph outlines of the panel title.

The title shows the words "tube", "tape" and "Opto", each at three key-frame
amounts (0, 100 and 200) between which the panel interpolates: a thin outline,
a regular one and a heavy one with roughened edges. The outlines come from the
Inter variable font (Debian package fonts-inter-variable, SIL OFL 1.1; its
licence is resources/LICENSE-inter.txt) at the weights 100, 400 and 900.

Output format, one JSON object:
  {"2": {"0": path, "100": path, "200": path}, "7": {...}, "13": {...}}
where a path is a string of single-space separated tokens: the commands m, l,
c and z, each followed by its coordinates in panel units written as plain
decimals with at most two places. Every sub-path starts with "m" and ends
with "z", and the text ends with "z ". The key frames of one word have the same
commands in the same order with the same number of coordinates each.

Needs python3-fonttools and fonts-inter-variable (Debian packages). The build
does not run this script; its output is committed. The result is the same on
every run.

Usage: tools/make_title_outlines.py [output path]
"""

import json
import random
import sys
from pathlib import Path

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf"

# Key-frame amount -> font weight.
WEIGHTS = {0: 100, 100: 400, 200: 900}

# Per word: the amount parameter's index, the text, letter spacing as a share
# of each advance, and the outline's extents per key frame in panel units
# (x min, x max, y min, y max; y grows downwards).
WORDS = [
    ("2", "tube", 0.88, {
        0: (136.1, 268.2, 9.0, 72.0),
        100: (120.4, 284.2, 9.0, 72.0),
        200: (117.2, 286.8, 5.8, 74.9),
    }),
    ("7", "tape", 0.88, {
        0: (135.0, 269.3, 101.8, 166.2),
        100: (117.7, 287.0, 100.8, 166.2),
        200: (118.9, 285.1, 97.1, 166.2),
    }),
    ("13", "Opto", 0.80, {
        0: (178.7, 225.3, 274.1, 303.3),
        100: (178.0, 226.0, 273.0, 303.8),
        200: (175.7, 228.1, 273.0, 306.2),
    }),
]

# Largest displacement of a point of the heavy key frame, in panel units per
# unit of the word's height.
ROUGHNESS = 0.012
SEED = 47


class SegmentPen(BasePen):
    """Collects an outline as sub-paths of ("l", [p1]) and ("c", [p1, p2, p3])
    segments. Quadratic curves become exact cubics; the decomposition depends
    only on the points' on/off-curve pattern, which every weight of a variable
    font shares."""

    def __init__(self, glyphSet, offset):
        super().__init__(glyphSet)
        self.offset = offset
        self.subpaths = []

    def _shift(self, p):
        return (p[0] + self.offset, p[1])

    def _moveTo(self, p):
        self.subpaths.append({"start": self._shift(p), "segments": []})

    def _lineTo(self, p):
        self.subpaths[-1]["segments"].append(("l", [self._shift(p)]))

    def _curveToOne(self, p1, p2, p3):
        self.subpaths[-1]["segments"].append(("c", [self._shift(p1), self._shift(p2), self._shift(p3)]))

    def _closePath(self):
        pass

    def _endPath(self):
        raise ValueError("open contour in a glyph outline")


def word_outline(font, text, weight, spacing):
    glyph_set = font.getGlyphSet(location={"wght": weight})
    cmap = font.getBestCmap()
    subpaths = []
    x = 0.0
    for ch in text:
        glyph = glyph_set[cmap[ord(ch)]]
        pen = SegmentPen(glyph_set, x)
        glyph.draw(pen)
        subpaths.extend(pen.subpaths)
        x += glyph.width * spacing
    return subpaths


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def halve(subpaths):
    """Splits every segment in two (lines at their midpoint, curves at t = 0.5),
    giving the heavy key frame's roughening more points to move."""
    result = []
    for sub in subpaths:
        current = sub["start"]
        segments = []
        for kind, points in sub["segments"]:
            if kind == "l":
                segments.append(("l", [lerp(current, points[0], 0.5)]))
                segments.append(("l", [points[0]]))
            else:
                p0, p1, p2, p3 = current, *points
                a, b, c = lerp(p0, p1, 0.5), lerp(p1, p2, 0.5), lerp(p2, p3, 0.5)
                d, e = lerp(a, b, 0.5), lerp(b, c, 0.5)
                m = lerp(d, e, 0.5)
                segments.append(("c", [a, d, m]))
                segments.append(("c", [e, c, p3]))
            current = points[-1]
        result.append({"start": sub["start"], "segments": segments})
    return result


def all_points(subpaths):
    for sub in subpaths:
        yield sub["start"]
        for _, points in sub["segments"]:
            yield from points


def transform(subpaths, f):
    return [{"start": f(sub["start"]),
             "segments": [(kind, [f(p) for p in points]) for kind, points in sub["segments"]]}
            for sub in subpaths]


def fit(subpaths, extents, flip):
    """Maps the outline's point extents onto (x0, x1, y0, y1), turning font
    units (y up) into panel units (y down) when flip is set."""
    xs = [p[0] for p in all_points(subpaths)]
    ys = [p[1] for p in all_points(subpaths)]
    x0, x1, y0, y1 = extents
    sx = (x1 - x0) / (max(xs) - min(xs))
    sy = (y1 - y0) / (max(ys) - min(ys))
    if flip:
        return transform(subpaths, lambda p: (x0 + (p[0] - min(xs)) * sx, y0 + (max(ys) - p[1]) * sy))
    return transform(subpaths, lambda p: (x0 + (p[0] - min(xs)) * sx, y0 + (p[1] - min(ys)) * sy))


def roughen(subpaths, amount, rng):
    """Moves every point by a seeded random offset of at most amount, keeping
    a sub-path's closing point on its start so that the contour stays closed."""
    def jitter(p):
        return (p[0] + rng.uniform(-amount, amount), p[1] + rng.uniform(-amount, amount))

    result = []
    for sub in subpaths:
        start = jitter(sub["start"])
        segments = []
        for kind, points in sub["segments"]:
            moved = []
            for p in points:
                moved.append(start if p == sub["start"] else jitter(p))
            segments.append((kind, moved))
        result.append({"start": start, "segments": segments})
    return result


def number(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    if text.startswith("-") or text == "":
        raise ValueError(f"coordinate {v} cannot be written without a sign")
    return text


def path_text(subpaths):
    tokens = []
    for sub in subpaths:
        tokens += ["m", number(sub["start"][0]), number(sub["start"][1])]
        for kind, points in sub["segments"]:
            tokens.append(kind)
            for p in points:
                tokens += [number(p[0]), number(p[1])]
        tokens.append("z")
    return " ".join(tokens) + " "


def structure(text):
    shape = []
    for token in text.split(" ")[:-1]:
        if token.isalpha():
            shape.append([token, 0])
        else:
            shape[-1][1] += 1
    return shape


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "title_outlines.json"
    font = TTFont(FONT)
    document = {}
    for member, text, spacing, extents in WORDS:
        rng = random.Random(f"{SEED}-{text}")
        frames = {}
        for amount, weight in WEIGHTS.items():
            outline = fit(halve(word_outline(font, text, weight, spacing)), extents[amount], flip=True)
            if amount == 200:
                height = extents[amount][3] - extents[amount][2]
                outline = fit(roughen(outline, ROUGHNESS * height, rng), extents[amount], flip=False)
            frames[str(amount)] = path_text(outline)
        shapes = [structure(t) for t in frames.values()]
        if any(s != shapes[0] for s in shapes):
            raise ValueError(f"key frames of {text} differ in structure")
        document[member] = frames
    output.write_text(json.dumps(document, separators=(",", ":")))
    print(f"{output}: {output.stat().st_size} bytes")


if __name__ == "__main__":
    main()
