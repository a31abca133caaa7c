#!/usr/bin/python3
"""Writes resources/WMDrawing.json.gz, the editor's drawing description.

The description holds the static artwork of the editor as vector outlines:
the backgrounds of the main page ("bg") and of the advanced pane ("bg-adv")
with their dividers and shadows, and the section labels of both
("clump-labels", "clump-labels-adv"; English only). The artwork's source is
tools/drawing/artwork.json: its colours per theme, its items, and the label
texts and places. Items are laid out on the panel regions that
product/definitions/ProductTables.h declares (mainPanelBounds, sidebarBounds,
advancedPaneBounds, toolbarBounds, lowerToolbarBounds, advancedFooterBounds),
read from that header so the artwork follows the layout.

Labels are glyph outlines of the editor's text font ".textv.1" at its bold
instance (weight 800, width 100). At width 100 that font's outlines are
Inter's, so they are taken from Debian's Inter variable font
(fonts-inter-variable, SIL OFL 1.1; licence in resources/LICENSE-inter.txt),
instanced with fontTools at the label's weight. Kerning is not applied.

Output: one gzip member (header time 0) of compact UTF-8 JSON with sorted
keys. Every list item carries "bounds" [0, 0, 826, 410] (page coordinates), a
"default" (light theme) and a "dark" style, "sk_pts" and "sk_verbs" (0 move,
1 line, 2 quadratic, 4 cubic, 5 close) and a "tag". "param-labels" has an
empty English list for each of the 48 parameters; "param-bgs",
"param-string-translations" and "hud-controls" are empty; "flags" holds an
empty "arm" list; "md5" is the MD5 of the document written without it.

Needs python3-fonttools and fonts-inter-variable (Debian packages). The build
does not run this script; its output is committed. The result is the same on
every run.

Usage: tools/make_drawing.py [output path]
"""

import gzip
import hashlib
import json
import re
import sys
from pathlib import Path

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.varLib.instancer import instantiateVariableFont

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "tools" / "drawing" / "artwork.json"
TABLES = ROOT / "product" / "definitions" / "ProductTables.h"
FONT = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"

PAGE_BOUNDS = [0, 0, 826, 410]
THEMES = ("default", "dark")
PARAMETER_COUNT = 48

# A quarter circle drawn as one cubic: the control points sit this share of the radius from the corner's ends.
KAPPA = 0.5522847498


def number(value):
    """A coordinate rounded to two places, written as an integer when it is one."""
    value = round(value, 2)
    if value == int(value):
        return int(value)
    return value


def panel_regions():
    """The named panel regions of ProductTables.h as (x, y, width, height)."""
    pattern = re.compile(r"WMKDisplayDefinition::Bounds\s+(\w+)\{([^}]*)\};")
    regions = {}
    for name, values in pattern.findall(TABLES.read_text(encoding="utf-8")):
        regions[name] = tuple(float(v) for v in values.split(","))
    return regions


class Outline:
    """Points and verbs of one path."""

    def __init__(self):
        self.points = []
        self.verbs = []

    def add(self, verb, *points):
        self.verbs.append(verb)
        self.points.extend([number(x), number(y)] for x, y in points)

    def rect(self, x, y, w, h):
        self.add(0, (x, y))
        self.add(1, (x + w, y))
        self.add(1, (x + w, y + h))
        self.add(1, (x, y + h))
        self.add(5)

    def round_rect(self, x, y, w, h, r):
        k = r * KAPPA
        right, bottom = x + w, y + h
        self.add(0, (x + r, y))
        self.add(1, (right - r, y))
        self.add(4, (right - r + k, y), (right, y + r - k), (right, y + r))
        self.add(1, (right, bottom - r))
        self.add(4, (right, bottom - r + k), (right - r + k, bottom), (right - r, bottom))
        self.add(1, (x + r, bottom))
        self.add(4, (x + r - k, bottom), (x, bottom - r + k), (x, bottom - r))
        self.add(1, (x, y + r))
        self.add(4, (x, y + r - k), (x + r - k, y), (x + r, y))
        self.add(5)


class GlyphPen(BasePen):
    """Draws glyphs into an Outline, scaled from font units and flipped so y grows downwards."""

    def __init__(self, glyph_set, outline, scale, origin):
        super().__init__(glyph_set)
        self.outline = outline
        self.scale = scale
        self.origin = origin

    def _place(self, p):
        return (self.origin[0] + p[0] * self.scale, self.origin[1] - p[1] * self.scale)

    def _moveTo(self, p):
        self.outline.add(0, self._place(p))

    def _lineTo(self, p):
        self.outline.add(1, self._place(p))

    def _qCurveToOne(self, p1, p2):
        self.outline.add(2, self._place(p1), self._place(p2))

    def _curveToOne(self, p1, p2, p3):
        self.outline.add(4, self._place(p1), self._place(p2), self._place(p3))

    def _closePath(self):
        self.outline.add(5)


class LabelFont:
    """Inter at one weight: advances and outlines of the characters of a label."""

    def __init__(self, weight):
        font = instantiateVariableFont(TTFont(FONT), {"wght": weight, "slnt": 0})
        self.units = font["head"].unitsPerEm
        self.cmap = font.getBestCmap()
        self.metrics = font["hmtx"].metrics
        self.glyphs = font.getGlyphSet()

    def advances(self, text, size, tracking):
        scale = size / self.units
        return [self.metrics[self.cmap[ord(c)]][0] * scale + tracking * size for c in text]

    def draw(self, text, size, tracking, x, baseline):
        outline = Outline()
        scale = size / self.units
        for c, advance in zip(text, self.advances(text, size, tracking)):
            self.glyphs[self.cmap[ord(c)]].draw(GlyphPen(self.glyphs, outline, scale, (x, baseline)))
            x += advance
        return outline


def colour(source, name, theme):
    return int(source["colours"][name][THEMES.index(theme)], 16)


def strip_rect(region, side, depth):
    x, y, w, h = region
    return {
        "left": (x, y, depth, h),
        "right": (x + w - depth, y, depth, h),
        "top": (x, y, w, depth),
        "bottom": (x, y + h - depth, w, depth),
    }[side]


def edge_line(region, side):
    """A hairline along one side of a region, half a unit inside it so it covers whole pixels."""
    x, y, w, h = region
    return {
        "top": ((x, y + 0.5), (x + w, y + 0.5)),
        "bottom": ((x, y + h - 0.5), (x + w, y + h - 0.5)),
        "left": ((x + 0.5, y), (x + 0.5, y + h)),
        "right": ((x + w - 0.5, y), (x + w - 0.5, y + h)),
    }[side]


def page_item(source, regions, spec):
    """One background item: its outline and its style in each theme."""
    outline = Outline()

    def region(value):
        return regions[value] if isinstance(value, str) else tuple(value)

    if "rect" in spec:
        outline.rect(*region(spec["rect"]))
    elif "roundRect" in spec:
        outline.round_rect(*spec["roundRect"])
    elif "edge" in spec:
        start, end = edge_line(region(spec["edge"][0]), spec["edge"][1])
        outline.add(0, start)
        outline.add(1, end)
    elif "strip" in spec:
        name, side, depth = spec["strip"]
        outline.rect(*strip_rect(region(name), side, depth))
    else:
        raise ValueError(f"item without an outline: {spec}")

    item = {"bounds": PAGE_BOUNDS, "sk_pts": outline.points, "sk_verbs": outline.verbs, "tag": spec["tag"]}
    for t, theme in enumerate(THEMES):
        style = {}
        if "fill" in spec:
            style["fill"] = ["f", colour(source, spec["fill"], theme)]
        if "gradient" in spec:
            x, y, w, h = region(spec["rect"])
            top, bottom = spec["gradient"]
            style["fill"] = ["g", [[colour(source, top, theme), [number(x), number(y)]],
                                   [colour(source, bottom, theme), [number(x), number(y + h)]]]]
        if "stroke" in spec:
            style["stroke"] = [colour(source, spec["stroke"], theme), 1]
        if "onto" in spec:
            clip = [number(v) for v in region(spec["onto"])]
            style["shadow"] = [spec["shadowRadius"], source["shadowOpacity"][t], clip, colour(source, "shadow", theme)]
        item[theme] = style
    return item


def label_items(source, fonts, labels):
    base = source["labelStyle"]
    items = []
    for label in labels:
        size = label.get("size", base["size"])
        if base["weight"] not in fonts:
            fonts[base["weight"]] = LabelFont(base["weight"])
        font = fonts[base["weight"]]
        text = label["text"]
        if "right" in label:
            advances = font.advances(text, size, base["tracking"])
            # The last letter's tracking is space after the text, not part of it.
            x = label["right"] - (sum(advances) - base["tracking"] * size)
        else:
            x = label["x"]
        outline = font.draw(text, size, base["tracking"], x, label["baseline"])
        item = {"bounds": PAGE_BOUNDS, "sk_pts": outline.points, "sk_verbs": outline.verbs, "tag": "?"}
        for theme in THEMES:
            item[theme] = {"fill": ["f", colour(source, base["colour"], theme)]}
        items.append(item)
    return items


def description():
    source = json.loads(SOURCE.read_text(encoding="utf-8"))
    regions = panel_regions()
    fonts = {}
    document = {
        "bg": [page_item(source, regions, spec) for spec in source["pages"]["bg"]],
        "bg-adv": [page_item(source, regions, spec) for spec in source["pages"]["bg-adv"]],
        "clump-labels": {"en": label_items(source, fonts, source["labels"]["clump-labels"])},
        "clump-labels-adv": {"en": label_items(source, fonts, source["labels"]["clump-labels-adv"])},
        "param-labels": {str(i): {"en": []} for i in range(PARAMETER_COUNT)},
        "param-bgs": {},
        "param-string-translations": {},
        "hud-controls": {},
        "flags": {"arm": []},
    }
    document["md5"] = hashlib.md5(text_of(document)).hexdigest()
    return document


def text_of(document):
    return json.dumps(document, ensure_ascii=False, separators=(",", ":"), sort_keys=True).encode("utf-8")


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "resources" / "WMDrawing.json.gz"
    output.write_bytes(gzip.compress(text_of(description()), compresslevel=9, mtime=0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
