#!/usr/bin/python3
"""Writes resources/WMDrawing.json.gz, the editor's drawing description.

The description holds the static artwork of the editor as vector outlines:
the backgrounds of the main page ("bg") and of the advanced pane ("bg-adv")
with their dividers and shadows, and the section labels of both
("clump-labels", "clump-labels-adv"; English only), which also name the
controls without a band of their own. The artwork's source is
tools/drawing/artwork.json: its colours per theme, its items, and the label
texts and places (a start, a centre or an end, and a baseline). Items are
laid out on the panel regions that definitions/ProductTables.h declares (mainPanelBounds, sidebarBounds,
advancedPaneBounds, toolbarBounds, lowerToolbarBounds, advancedFooterBounds),
read from that header so the artwork follows the layout.

Labels are glyph outlines of the editor's text font ".textv.1" at its bold
instance (weight 800, width 100). At width 100 that font's outlines are
Inter's, so they are taken from Debian's Inter variable font
(fonts-inter-variable, SIL OFL 1.1; licence in resources/LICENSE-inter.txt),
instanced with fontTools at the label's weight. Kerning is not applied.

Each control but the sketch controls has a background list ("param-bgs"):
a groove with scale ticks for a slider, an outline for a boxed control (over
a fill of the box where the artwork gives one, so that a white value reads on
a light pane), a ring and the power symbol for the power switch, empty for
the others. Some controls have an English name label ("param-labels"; all 48
parameters have an "en" list). The listed choice parameters have drawn labels
per choice ("param-string-translations", English only): each shown choice's
short label, fitted to the control's box on one to three lines, under the
control's name for the controls the artwork names that way, in the colour the
artwork gives the parameter or that choice (a switch's lit choice lies on its
fill); a hidden choice has an empty object. Their sources are
the parameter records of definitions/WMKParameterDefinitions.cpp
(kinds, geometry, short labels, scale marks), read from that file, and the
"parameters" section of the artwork source.

Output: one gzip member (header time 0) of compact UTF-8 JSON with sorted
keys. Every list item carries "bounds", a "default" (light theme) and a
"dark" style, "sk_pts" and "sk_verbs" (0 move, 1 line, 2 quadratic, 4 cubic,
5 close) and a "tag". Page items use page coordinates with the bounds
[0, 0, 826, 410]; per-parameter items use control coordinates with the
control's rectangle as bounds; choice labels have the bounds [0, 0, w, h] of
their text block. "hud-controls" is empty; "flags" holds an empty "arm" list;
"md5" is the MD5 of the document written without it.

Needs python3-fonttools and fonts-inter-variable (Debian packages). The build
does not run this script; its output is committed. The result is the same on
every run.

Usage: tools/make_drawing.py [output path]
"""

import gzip
import hashlib
import json
import math
import re
import sys
from pathlib import Path

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.varLib.instancer import instantiateVariableFont

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "tools" / "drawing" / "artwork.json"
TABLES = ROOT / "definitions" / "ProductTables.h"
DEFINITIONS = ROOT / "definitions" / "WMKParameterDefinitions.cpp"
FONT = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"

PAGE_BOUNDS = [0, 0, 826, 410]
# The advanced layer holds both advanced pages side by side: the window's
# width plus one page and its gap (360 + 4), which the pages slide through.
ADVANCED_PAGE_BOUNDS = [0, 0, 1190, 410]
THEMES = ("default", "dark")
PARAMETER_COUNT = 48
SKETCH_KIND = 12
SLIDER_KIND = 0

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


def floats(text):
    return [float(v.strip().rstrip("f")) for v in text.split(",")]


def block(source, opening):
    """The text of a C++ initialiser from `opening` to its closing "};"."""
    start = source.index(opening)
    return source[start:source.index("};", start)]


def parameter_records():
    """What the artwork needs of each parameter record of WMKParameterDefinitions.cpp, by index."""
    source = DEFINITIONS.read_text(encoding="utf-8")
    records = {i: {"labels": [], "shown": [], "scale": []} for i in range(PARAMETER_COUNT)}

    controls = re.compile(r"\{(\d+), (-?\d+), (-?\d+), (?:-?\d+, ){5}(true|false),")
    for index, kind, style, horizontal in controls.findall(block(source, "kControls[48] = {")):
        records[int(index)].update(kind=int(kind), style=int(style), horizontal=horizontal == "true")

    geometry = re.compile(r"\{(\d+), \{([^}]*)\}, \{([^}]*)\}, \{([^}]*)\}, \{[^}]*\}, \{[^}]*\}, ([-\d.]+)f")
    for index, bounds, origin, size, radius in geometry.findall(block(source, "kGeometry[48] = {")):
        records[int(index)].update(bounds=floats(bounds), track=floats(origin) + floats(size),
                                   radius=float(radius))

    quoted = re.compile(r'"([^"]*)"')
    for index, labels in re.findall(r"choices\((\d+), \{([^}]*)\}", source):
        found = quoted.findall(labels)
        records[int(index)].update(labels=found, shown=[True] * len(found))
    # The mode menus offer their listed choices; the rest of their 32 are hidden.
    for index, labels in re.findall(r"modes\((\d+),\s*\{([^}]*)\}", source):
        found = quoted.findall(labels)
        records[int(index)].update(labels=found, shown=[True] * len(found) + [False] * (32 - len(found)))

    triple = re.compile(r"\{(-?[\d.]+)f, (-?[\d.]+)f, (-?[\d.]+)f\}")
    for index, marks in re.findall(r"t\[(\d+)\]\.scaleLabels = \{(.*?)\};", source, re.S):
        records[int(index)]["scale"] = [(float(start) + float(end)) / 2 for _, start, end in triple.findall(marks)]

    for index, record in records.items():
        if "kind" not in record or "bounds" not in record:
            raise ValueError(f"parameter {index} not found in {DEFINITIONS}")
    return records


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

    def arc(self, cx, cy, r, start, end, move=True):
        """An arc from angle `start` to `end` (degrees, clockwise on screen) as cubics of at most 90 degrees."""
        count = max(1, math.ceil(abs(end - start) / 90))
        step = math.radians(end - start) / count
        k = 4 / 3 * math.tan(step / 4)
        a = math.radians(start)

        def at(angle):
            return (cx + r * math.cos(angle), cy + r * math.sin(angle))

        if move:
            self.add(0, at(a))
        for _ in range(count):
            b = a + step
            p0, p3 = at(a), at(b)
            p1 = (p0[0] - k * r * math.sin(a), p0[1] + k * r * math.cos(a))
            p2 = (p3[0] + k * r * math.sin(b), p3[1] - k * r * math.cos(b))
            self.add(4, p1, p2, p3)
            a = b

    def line(self, start, end):
        self.add(0, start)
        self.add(1, end)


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
        self.ascent = font["hhea"].ascent
        self.descent = font["hhea"].descent
        self.cap_height = font["OS/2"].sCapHeight

    def width(self, text, size, tracking):
        """The inked run of a text: its advances without the last letter's tracking."""
        return sum(self.advances(text, size, tracking)) - tracking * size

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


def page_item(source, regions, spec, page_bounds=PAGE_BOUNDS):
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

    item = {"bounds": page_bounds, "sk_pts": outline.points, "sk_verbs": outline.verbs, "tag": spec["tag"]}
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


def label_items(source, fonts, labels, page_bounds=PAGE_BOUNDS):
    base = source["labelStyle"]
    items = []
    for label in labels:
        size = label.get("size", base["size"])
        font = label_font(fonts, base["weight"])
        text = label["text"]
        if "right" in label:
            x = label["right"] - font.width(text, size, base["tracking"])
        elif "centre" in label:
            x = label["centre"] - font.width(text, size, base["tracking"]) / 2
        else:
            x = label["x"]
        outline = font.draw(text, size, base["tracking"], x, label["baseline"])
        item = {"bounds": page_bounds, "sk_pts": outline.points, "sk_verbs": outline.verbs, "tag": "?"}
        # A label on a darker region than the panel (the sidebar) names a colour of its own.
        items.append(styled(source, item, filled(source, label.get("colour", base["colour"]))))
    return items


def styled(source, item, style_of):
    for theme in THEMES:
        item[theme] = style_of(theme)
    return item


def parameter_item(source, record, outline, tag, style_of):
    """An item of a per-parameter list: points relative to the control, bounds the control's rectangle."""
    item = {"bounds": [number(v) for v in record["bounds"]], "sk_pts": outline.points, "sk_verbs": outline.verbs,
            "tag": tag}
    return styled(source, item, style_of)


def filled(source, name):
    return lambda theme: {"fill": ["f", colour(source, name, theme)]}


def stroked(source, name, width):
    return lambda theme: {"stroke": [colour(source, name, theme), width]}


def slider_background(source, record):
    x, y, w, h = record["track"]
    groove = Outline()
    groove.round_rect(x, y, w, h, min(record["radius"], w / 2, h / 2))
    items = [parameter_item(source, record, groove, "groove", filled(source, "groove"))]
    if record["scale"]:
        ticks = Outline()
        for c in sorted(record["scale"]):
            if record["horizontal"]:
                ticks.line((c, y + 1), (c, y + 4))
                ticks.line((c, y + h - 4), (c, y + h - 1))
            else:
                ticks.line((x + 1, c), (x + 4, c))
                ticks.line((x + w - 4, c), (x + w - 1, c))
        items.append(parameter_item(source, record, ticks, "ticks", stroked(source, "tick", 1)))
    return items


def box_background(source, record, fill):
    """The outline of a boxed control, over a fill of the whole box when the artwork gives one."""
    x, y, w, h = record["track"]
    items = []
    if fill is not None:
        field = Outline()
        field.round_rect(x, y, w, h, min(record["radius"], w / 2, h / 2))
        items.append(parameter_item(source, record, field, "field", filled(source, fill)))
    box = Outline()
    box.round_rect(x + 0.5, y + 0.5, w - 1, h - 1, min(record["radius"], (w - 1) / 2, (h - 1) / 2))
    return items + [parameter_item(source, record, box, "box", stroked(source, "controlEdge", 1))]


def power_background(source, record):
    x, y, w, h = record["track"]
    cx, cy, r = x + w / 2, y + h / 2, min(w, h) / 2 - 0.5
    ring = Outline()
    ring.arc(cx, cy, r, 0, 360)
    ring.add(5)
    # The power symbol: an open ring broken at the top, and a stem through the gap. It sits small in the
    # upper part of the ring, since the switch writes its state across the middle.
    sx, sy, sr = cx, cy - r * 0.62, r * 0.17
    symbol = Outline()
    symbol.arc(sx, sy, sr, -55, 235)
    symbol.line((sx, sy - sr * 1.4), (sx, sy - sr * 0.3))
    return [parameter_item(source, record, ring, "box", stroked(source, "controlEdge", 1)),
            parameter_item(source, record, symbol, "power", stroked(source, "tick", 1.5))]


def parameter_backgrounds(source, records):
    """Every control but the sketch controls has a list; sliders, boxes and the power switch fill theirs."""
    artwork = source["parameters"]
    backgrounds = {}
    for index, record in records.items():
        if record["kind"] == SKETCH_KIND:
            continue
        if record["kind"] == SLIDER_KIND:
            items = slider_background(source, record)
        elif index in artwork["power"]:
            items = power_background(source, record)
        elif index in artwork["boxed"]:
            items = box_background(source, record, artwork["boxFills"].get(str(index)))
        else:
            items = []
        backgrounds[str(index)] = items
    return backgrounds


def band(record, side):
    """The band of a control beside its track on one side, in control coordinates."""
    _, _, w, h = record["bounds"]
    x, y, tw, th = record["track"]
    return {"top": (0, 0, w, y), "bottom": (0, y + th, w, h - y - th),
            "left": (0, 0, x, h), "right": (x + tw, 0, w - x - tw, h)}[side]


def parameter_labels(source, records, fonts):
    """English name labels, centred in their band; the other parameters have an empty English list."""
    artwork = source["parameters"]
    base = source["labelStyle"]
    font = label_font(fonts, base["weight"])
    size = artwork["labelSize"]
    labels = {}
    for index, record in records.items():
        items = []
        label = artwork["labels"].get(str(index))
        if label is not None:
            bx, by, bw, bh = band(record, label["side"])
            text = label["text"]
            x = bx + (bw - font.width(text, size, base["tracking"])) / 2
            # A label may sit higher or lower in its band than the middle, to keep clear of the handle.
            baseline = label.get("baseline", by + (bh + font.cap_height * size / font.units) / 2)
            outline = font.draw(text, size, base["tracking"], x, baseline)
            items.append(parameter_item(source, record, outline, "?", filled(source, base["colour"])))
        labels[str(index)] = {"en": items}
    return labels


def splits(words, count):
    """Every way to break a list of words into `count` lines, in order."""
    if count == 1:
        yield [" ".join(words)]
        return
    for n in range(1, len(words) - count + 2):
        for rest in splits(words[n:], count - 1):
            yield [" ".join(words[:n])] + rest


def choice_label(source, fonts, lines, room, height, colour_name):
    """The items of a choice's label, one per line, fitted to `room` × `height`; bounds are the block's [0, 0, w, h].

    A single line that fits at the smaller size or above stays one line, as large as the width allows (at most
    the style's size). Otherwise the label is broken at its spaces into up to three lines, whichever break gives
    the largest size that fits both the width and the height; lines after the first follow at `lineSpacing`
    times the size. A label given as several lines keeps them and is only sized."""
    style = source["parameters"]["choiceStyle"]
    font = label_font(fonts, style["weight"])
    tracking = style["tracking"]
    line_height = (font.ascent - font.descent) / font.units
    pitch = style["lineSpacing"]

    def fitted(candidate):
        widest = max(font.width(line, style["size"], tracking) for line in candidate)
        tallest = line_height + (len(candidate) - 1) * pitch
        return min(style["size"], style["size"] * room / widest, height / tallest)

    if isinstance(lines, str):
        words = lines.split(" ")
        candidates = [[lines]]
        if fitted([lines]) < style["smallestSize"]:
            candidates = [c for n in range(2, min(3, len(words)) + 1) for c in splits(words, n)] or candidates
        lines = max(candidates, key=fitted)
    size = max(fitted(lines), style["smallestSize"])
    scale = size / font.units
    widths = [font.width(line, size, tracking) for line in lines]
    block_width = max(widths)
    block_height = (line_height + (len(lines) - 1) * pitch) * size
    bounds = [0, 0, number(block_width), number(block_height)]
    items = []
    for n, (line, width) in enumerate(zip(lines, widths)):
        outline = font.draw(line, size, tracking, (block_width - width) / 2, font.ascent * scale + n * pitch * size)
        item = {"bounds": bounds, "sk_pts": outline.points, "sk_verbs": outline.verbs, "tag": "?"}
        items.append(styled(source, item, filled(source, colour_name)))
    return items


def choice_colour(artwork, given, choice):
    """The colour name of one choice's label: the parameter's own for every choice (a name) or per choice (an
    object from choice to name, the style's colour for the others), else the style's colour."""
    if isinstance(given, str):
        return given
    if isinstance(given, dict) and str(choice) in given:
        return given[str(choice)]
    return artwork["choiceStyle"]["colour"]


def choice_labels(source, records, fonts):
    """Per listed parameter and choice: an English drawn label for a shown choice, an empty object for a hidden one."""
    artwork = source["parameters"]
    margin = artwork["choiceStyle"]["margin"]
    names = artwork["choiceNames"]
    colours = artwork["choiceColours"]
    translations = {}
    for index in artwork["choiceLabels"]:
        record = records[index]
        width = record["track"][2] - margin
        height = record["track"][3]
        entries = {}
        for choice, shown in enumerate(record["shown"]):
            if not shown:
                entries[str(choice)] = {}
                continue
            label = record["labels"][choice]
            if str(index) in names:
                # A switch whose state alone would not say what it switches: its name over its state.
                label = [names[str(index)], label]
            entries[str(choice)] = {"en": choice_label(source, fonts, label, width, height,
                                                       choice_colour(artwork, colours.get(str(index)), choice))}
        translations[str(index)] = entries
    return translations


def label_font(fonts, weight):
    if weight not in fonts:
        fonts[weight] = LabelFont(weight)
    return fonts[weight]


def description():
    source = json.loads(SOURCE.read_text(encoding="utf-8"))
    regions = panel_regions()
    records = parameter_records()
    fonts = {}
    document = {
        "bg": [page_item(source, regions, spec) for spec in source["pages"]["bg"]],
        "bg-adv": [page_item(source, regions, spec, ADVANCED_PAGE_BOUNDS) for spec in source["pages"]["bg-adv"]],
        "clump-labels": {"en": label_items(source, fonts, source["labels"]["clump-labels"])},
        "clump-labels-adv": {"en": label_items(source, fonts, source["labels"]["clump-labels-adv"], ADVANCED_PAGE_BOUNDS)},
        "param-labels": parameter_labels(source, records, fonts),
        "param-bgs": parameter_backgrounds(source, records),
        "param-string-translations": choice_labels(source, records, fonts),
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
