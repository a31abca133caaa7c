#!/usr/bin/python3
"""Writes the editor's typefaces into resources/fonts/.

Five files, all made from the Inter typefaces of Debian's fonts-inter-variable
(SIL OFL 1.1, licence in resources/LICENSE-inter.txt) and renamed, since a
modified version may not carry the original's name:

  .textv.1                  "Varn Sans": Inter.var.ttf with a third axis,
                            'wdth' 50 to 100 (default 100), beside 'wght'
                            100 to 900 and 'slnt' -10 to 0. At width w every
                            outline, advance and positioning value (kerning,
                            mark anchors) is the one at width 100 scaled
                            horizontally by w / 100.
  .text2v.1                 "Varn Sans Display": InterDisplay.var.ttf renamed.
  QvlNumbersCompressed.ttf  "Varn Numbers": the digits, a few letters and signs
                            of a static instance of .textv.1, and the
                            symbol, icon and unit glyphs drawn in
                            tools/font_glyphs/. Default digits proportional;
                            'tnum' gives tabular digits, 'ss01' narrower ones.
  PluginSymbols.otf         "Varn Plugin Symbols": eight symbol glyphs on the
                            letters "A" to "G" and "a".
  CustomEmbedFont.ttf       "Varn Display Semi Condensed": InterDisplay at
                            weight 500 narrowed to 87.5 % width, Basic Latin,
                            Latin-1 Supplement and Latin Extended-A, with two
                            private-use marks U+E001 and U+E002.

Glyph drawings (tools/font_glyphs/<glyph name>.svg): plain SVG in a frame
where y = 0 is the cap height and y = 100 the baseline; the viewBox's right
edge is the advance. Filled elements: path (straight segments only: M, L, H,
V, Z, absolute or relative), polygon, rect, circle. Elements with
fill="none" and a stroke-width are stroked with round caps and joins:
polyline, line, circle (a ring). Every drawn contour winds the same way, so
overlapping parts stay filled; a filled element with class="cut" winds the
other way and cuts a hole where it lies inside one other shape.

Needs python3-fonttools and fonts-inter-variable. The build does not run this
script; its output is committed. The result is the same on every run (no
timestamps from the clock: the 'head' dates are fixed).

Usage: tools/make_fonts.py [output folder]
"""

import math
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.misc.fixedTools import otRound
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.varLib import instancer
from fontTools.varLib import varStore  # noqa: F401  (adds VarStore.optimize)
from fontTools.varLib.builder import buildVarIdxMap
from fontTools.varLib.varStore import OnlineVarStoreBuilder

INTER = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"
INTER_DISPLAY = "/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf"
GLYPHS = Path(__file__).resolve().parent / "font_glyphs"

# 2023-01-01 00:00:00 UTC in seconds since 1904-01-01, the 'head' dates.
FIXED_DATE = 3755289600

WIDTH_MIN = 50.0
WIDTH_REGION = {"wdth": (-1.0, -1.0, 0.0)}
# At the width axis' minimum, x shrinks by this share of itself.
WIDTH_SHRINK = 1.0 - WIDTH_MIN / 100.0

# The static instance whose letters, digits and signs the numbers font takes,
# and the narrower one its 'ss01' digits come from.
NUMBERS_INSTANCE = {"wght": 600, "wdth": 80, "slnt": 0}
NUMBERS_NARROW_INSTANCE = {"wght": 600, "wdth": 62, "slnt": 0}
DISPLAY_INSTANCE = {"wght": 500, "wdth": 87.5, "slnt": 0}

DIGITS = "0123456789"
NUMBERS_TEXT = DIGITS + " +-./:ABCDEFGIKLMNOPRSTUXabdefikmnoptux\u00b0\u2009\u2206"


def codepoint_ranges(*ranges):
    return [c for first, last in ranges for c in range(first, last + 1)]


# Every private-use or symbol character of the numbers font.
NUMBERS_SYMBOLS = codepoint_ranges(
    (0x266D, 0x266D), (0x266F, 0x266F), (0x2714, 0x2714),
    (0xE100, 0xE100), (0xE104, 0xE104), (0xE110, 0xE115), (0xE118, 0xE121),
    (0xE202, 0xE204), (0xE207, 0xE208), (0xE236, 0xE238), (0xE23A, 0xE23B),
    (0xE800, 0xE80D), (0xE906, 0xE907), (0xEB00, 0xEB06), (0xEC00, 0xEC06))

PLUGIN_SYMBOL_LETTERS = "ABCDEFGa"
# Letters of the plug-in symbols font with a drawing of their own; the others
# show the neutral mark.
PLUGIN_SYMBOL_DRAWINGS = {"A": "pluginCurrentSettings", "D": "pluginOptions"}

DISPLAY_CHARACTERS = codepoint_ranges((0x20, 0x7E), (0xA0, 0xFF), (0x100, 0x17F))
DISPLAY_MARKS = [0xE001, 0xE002]

NEUTRAL_MARK = "neutralMark"


# ---------------------------------------------------------------- names ----

def rename(font, family, postscript_family, description):
    """Gives the font a family name of its own in every name record that
    carried the original's; the copyright, the licence and the designer stay,
    the trademark line (about the original's name) goes."""
    name = font["name"]
    old_family = name.getDebugName(16) or name.getDebugName(1)
    old_postscript = old_family.replace(" ", "")
    name.removeNames(nameID=7)
    name.removeNames(nameID=10)
    for record in name.names:
        if record.nameID in (0, 7, 8, 9, 11, 12, 13, 14):
            continue
        text = record.toUnicode()
        if record.nameID in (6, 25) or ":" in text:
            text = text.replace(old_postscript, postscript_family)
        text = text.replace(old_family, family)
        record.string = text
    name.setName(description, 10, 3, 1, 0x409)
    if "CFF " in font:
        font["CFF "].cff.fontNames = [postscript_family]


def fix_dates(font):
    font["head"].created = FIXED_DATE
    font["head"].modified = FIXED_DATE


def save(font, path):
    fix_dates(font)
    if "DSIG" in font:
        del font["DSIG"]
    font.save(str(path))


def load(path):
    return TTFont(str(path), recalcTimestamp=False)


# ------------------------------------------------------- the width axis ----

def region_of(var_region, axis_tags):
    """A variation store region as {axis tag: (start, peak, end)}."""
    return {tag: (axis.StartCoord, axis.PeakCoord, axis.EndCoord)
            for tag, axis in zip(axis_tags, var_region.VarRegionAxis) if axis.PeakCoord != 0}


def widened_deltas(store, var_index, base, axis_tags, horizontal=True):
    """The deltas of one value at its store index extended with the width
    axis: each delta again in the region with the width region beside it, and
    the base value itself in the width region, both times -WIDTH_SHRINK, so
    that the value at width w is the one at width 100 times w / 100. Vertical
    values keep their deltas and gain none."""
    regions, deltas = [], []
    if store is not None and var_index is not None and var_index != 0xFFFFFFFF:
        data = store.VarData[var_index >> 16]
        row = data.Item[var_index & 0xFFFF]
        for region_index, delta in zip(data.VarRegionIndex, row):
            if delta == 0:
                continue
            region = region_of(store.VarRegionList.Region[region_index], axis_tags)
            regions.append(region)
            deltas.append(delta)
            if horizontal:
                regions.append(dict(region, **WIDTH_REGION))
                deltas.append(-WIDTH_SHRINK * delta)
    if base != 0:
        regions.append(dict(WIDTH_REGION))
        deltas.append(-WIDTH_SHRINK * base)
    return regions, [otRound(d) for d in deltas]


def store_deltas(builder, regions, deltas):
    if not regions:
        return 0xFFFFFFFF
    builder.setSupports(regions)
    return builder.storeDeltas(deltas)


def widen_gvar(font):
    glyf, gvar = font["glyf"], font["gvar"]
    for glyph_name in font.getGlyphOrder():
        coordinates, controls = glyf._getCoordinatesAndControls(glyph_name, font["hmtx"].metrics)
        added = [TupleVariation(dict(WIDTH_REGION),
                                [(otRound(-WIDTH_SHRINK * x), 0) for x, _ in coordinates])]
        variations = gvar.variations.get(glyph_name, [])
        for variation in variations:
            full = TupleVariation(variation.axes, list(variation.coordinates))
            full.calcInferredDeltas(coordinates, controls.endPts)
            added.append(TupleVariation(
                dict(variation.axes, **WIDTH_REGION),
                [(otRound(-WIDTH_SHRINK * d[0]), 0) for d in full.coordinates]))
        for variation in added:
            variation.optimize(coordinates, controls.endPts, tolerance=0.5,
                               isComposite=glyf[glyph_name].isComposite())
        gvar.variations[glyph_name] = variations + [v for v in added if any(c is not None for c in v.coordinates)]


def widen_hvar(font, old_tags, new_tags):
    hvar = font["HVAR"].table
    old_store = hvar.VarStore
    builder = OnlineVarStoreBuilder(new_tags)
    indices = []
    for glyph_name in font.getGlyphOrder():
        advance = font["hmtx"][glyph_name][0]
        regions, deltas = widened_deltas(old_store, hvar.AdvWidthMap.mapping.get(glyph_name), advance, old_tags)
        indices.append(store_deltas(builder, regions, deltas))
    store = builder.finish()
    mapping = store.optimize(use_NO_VARIATION_INDEX=False)
    hvar.VarStore = store
    hvar.AdvWidthMap = buildVarIdxMap([mapping[i] for i in indices], font.getGlyphOrder())


def positioning_values(gpos):
    """Every (object, value attribute, device attribute, horizontal) of GPOS:
    value records' placements and advances, anchors' coordinates."""
    found, seen = [], set()

    def value(record):
        if record is None or id(record) in seen:
            return
        seen.add(id(record))
        for attribute, device, horizontal in (("XPlacement", "XPlaDevice", True), ("XAdvance", "XAdvDevice", True),
                                              ("YPlacement", "YPlaDevice", False),
                                              ("YAdvance", "YAdvDevice", False)):
            found.append((record, attribute, device, horizontal))

    def anchor(record):
        if record is None or id(record) in seen:
            return
        seen.add(id(record))
        found.append((record, "XCoordinate", "XDeviceTable", True))
        found.append((record, "YCoordinate", "YDeviceTable", False))

    for lookup in gpos.LookupList.Lookup:
        for subtable in lookup.SubTable:
            if lookup.LookupType == 9:
                subtable = subtable.ExtSubTable
            kind = subtable.LookupType
            if kind == 1:
                for record in ([subtable.Value] if subtable.Format == 1 else subtable.Value):
                    value(record)
            elif kind == 2 and subtable.Format == 1:
                for pair_set in subtable.PairSet:
                    for pair in pair_set.PairValueRecord:
                        value(getattr(pair, "Value1", None))
                        value(getattr(pair, "Value2", None))
            elif kind == 2:
                for class1 in subtable.Class1Record:
                    for class2 in class1.Class2Record:
                        value(getattr(class2, "Value1", None))
                        value(getattr(class2, "Value2", None))
            elif kind == 3:
                for record in subtable.EntryExitRecord:
                    anchor(record.EntryAnchor)
                    anchor(record.ExitAnchor)
            elif kind in (4, 5, 6):
                for record in subtable.MarkArray.MarkRecord:
                    anchor(record.MarkAnchor)
                if kind == 4:
                    for record in subtable.BaseArray.BaseRecord:
                        for a in record.BaseAnchor:
                            anchor(a)
                elif kind == 5:
                    for attach in subtable.LigatureArray.LigatureAttach:
                        for component in attach.ComponentRecord:
                            for a in component.LigatureAnchor:
                                anchor(a)
                else:
                    for record in subtable.Mark2Array.Mark2Record:
                        for a in record.Mark2Anchor:
                            anchor(a)
    return found


def device_index(device):
    if device is None or device.DeltaFormat != 0x8000:
        return None
    return (device.StartSize << 16) | device.EndSize


def variation_device(var_index):
    device = otTables.Device()
    device.StartSize, device.EndSize, device.DeltaFormat = var_index >> 16, var_index & 0xFFFF, 0x8000
    return device


def widen_gpos(font, old_tags, new_tags):
    gdef, gpos = font["GDEF"].table, font["GPOS"].table
    old_store = gdef.VarStore
    builder = OnlineVarStoreBuilder(new_tags)
    for record, attribute, device_attribute, horizontal in positioning_values(gpos):
        base = getattr(record, attribute, None)
        if base is None:
            continue
        old_device = getattr(record, device_attribute, None)
        regions, deltas = widened_deltas(old_store, device_index(old_device), base if horizontal else 0,
                                         old_tags, horizontal)
        if regions:
            setattr(record, device_attribute, variation_device(store_deltas(builder, regions, deltas)))
            if isinstance(record, otTables.Anchor) and record.Format != 3:
                record.Format = 3
                for other in ("XDeviceTable", "YDeviceTable"):
                    if not hasattr(record, other):
                        setattr(record, other, None)
        elif device_index(old_device) is not None:
            setattr(record, device_attribute, None)
    store = builder.finish()
    mapping = store.optimize()
    gdef.VarStore = store
    gpos.remap_device_varidxes(mapping)
    # Value formats follow the records: a subtable whose records now carry x
    # device tables says so in its value formats.
    for lookup in gpos.LookupList.Lookup:
        for subtable in lookup.SubTable:
            if lookup.LookupType == 9:
                subtable = subtable.ExtSubTable
            for format_name, records in value_records_by_format(subtable):
                fmt = getattr(subtable, format_name)
                for record in records:
                    if getattr(record, "XAdvDevice", None) is not None:
                        fmt |= 0x0040
                    if getattr(record, "XPlaDevice", None) is not None:
                        fmt |= 0x0010
                setattr(subtable, format_name, fmt)
                for record in records:
                    for bit, attribute in ((0x0010, "XPlaDevice"), (0x0040, "XAdvDevice")):
                        if fmt & bit and not hasattr(record, attribute):
                            setattr(record, attribute, None)


def value_records_by_format(subtable):
    kind = subtable.LookupType
    if kind == 1:
        return [("ValueFormat", [subtable.Value] if subtable.Format == 1 else subtable.Value)]
    if kind == 2 and subtable.Format == 1:
        pairs = [p for s in subtable.PairSet for p in s.PairValueRecord]
        return [("ValueFormat1", [getattr(p, "Value1", None) for p in pairs if getattr(p, "Value1", None)]),
                ("ValueFormat2", [getattr(p, "Value2", None) for p in pairs if getattr(p, "Value2", None)])]
    if kind == 2:
        pairs = [c2 for c1 in subtable.Class1Record for c2 in c1.Class2Record]
        return [("ValueFormat1", [getattr(p, "Value1", None) for p in pairs if getattr(p, "Value1", None)]),
                ("ValueFormat2", [getattr(p, "Value2", None) for p in pairs if getattr(p, "Value2", None)])]
    return []


def add_width_axis(font):
    """Adds the 'wdth' axis (50 to 100, default 100) after 'wght'."""
    for tag in ("gvar", "HVAR", "GDEF", "GPOS", "STAT"):
        font[tag].ensureDecompiled() if hasattr(font[tag], "ensureDecompiled") else None
    fvar = font["fvar"]
    old_tags = [axis.axisTag for axis in fvar.axes]
    axis = type(fvar.axes[0])()
    axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = "wdth", WIDTH_MIN, 100.0, 100.0
    axis.flags = 0
    axis.axisNameID = font["name"].addName("Width")
    fvar.axes.insert(old_tags.index("wght") + 1, axis)
    new_tags = [a.axisTag for a in fvar.axes]
    for instance in fvar.instances:
        instance.coordinates["wdth"] = 100.0

    widen_gvar(font)
    widen_hvar(font, old_tags, new_tags)
    widen_gpos(font, old_tags, new_tags)

    stat = font["STAT"].table
    record = otTables.AxisRecord()
    record.AxisTag, record.AxisNameID, record.AxisOrdering = "wdth", axis.axisNameID, len(stat.DesignAxisRecord.Axis)
    stat.DesignAxisRecord.Axis.append(record)
    stat.DesignAxisCount = len(stat.DesignAxisRecord.Axis)
    return font


def make_text_font():
    font = load(INTER)
    add_width_axis(font)
    rename(font, "Varn Sans", "VarnSans",
           "Varn Sans: Inter with a width axis (horizontal scaling), renamed.")
    return font


def make_display_text_font():
    font = load(INTER_DISPLAY)
    rename(font, "Varn Sans Display", "VarnSansDisplay", "Varn Sans Display: Inter Display, renamed.")
    return font


# ------------------------------------------------------- drawn glyphs ------

class Outline:
    """Polygons in font units, each wound clockwise (filled) or
    counter-clockwise (cut) in the font's y-up frame."""

    def __init__(self):
        self.polygons = []

    def add(self, points, cut=False):
        points = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
        if len(points) > 1 and points[0] == points[-1]:
            points.pop()
        if len(points) < 3:
            return
        area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))
        if area == 0:
            return
        # A positive area is counter-clockwise in a y-up frame.
        if (area > 0) != cut:
            points = points[::-1]
        self.polygons.append(points)

    def draw(self, pen):
        for polygon in self.polygons:
            pen.moveTo(polygon[0])
            for point in polygon[1:]:
                pen.lineTo(point)
            pen.closePath()


def circle_points(cx, cy, r, steps=32):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def stroke(outline, points, width, to_font):
    """A polyline stroked with round caps and joins: a rectangle per segment
    and a disc at every point."""
    half = width / 2
    for x, y in points:
        outline.add([to_font(p) for p in circle_points(x, y, half, 16)])
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        if length == 0:
            continue
        nx, ny = -(y1 - y0) / length * half, (x1 - x0) / length * half
        outline.add([to_font(p) for p in ((x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                                            (x1 - nx, y1 - ny), (x0 - nx, y0 - ny))])


def numbers(text):
    return [float(n) for n in re.findall(r"-?\d*\.?\d+(?:e-?\d+)?", text)]


def point_list(text):
    values = numbers(text)
    return list(zip(values[0::2], values[1::2]))


def path_polygons(d):
    """Sub-paths of an SVG path made of straight segments."""
    polygons, current, position, start = [], [], (0.0, 0.0), (0.0, 0.0)
    for command, arguments in re.findall(r"([MmLlHhVvZz])([^MmLlHhVvZz]*)", d):
        values = numbers(arguments)
        relative = command.islower()
        upper = command.upper()
        if upper == "Z":
            if current:
                polygons.append(current)
            current, position = [], start
            continue
        step = 1 if upper in "HV" else 2
        for i in range(0, len(values), step):
            if upper == "H":
                point = (values[i] + (position[0] if relative else 0), position[1])
            elif upper == "V":
                point = (position[0], values[i] + (position[1] if relative else 0))
            else:
                point = (values[i] + (position[0] if relative else 0), values[i + 1] + (position[1] if relative else 0))
            if upper == "M" and i == 0:
                if current:
                    polygons.append(current)
                current, start = [point], point
            else:
                current.append(point)
            position = point
    if current:
        polygons.append(current)
    return polygons


def read_drawing(name, cap_height):
    """The outline and advance, in font units, of tools/font_glyphs/<name>.svg."""
    root = ElementTree.parse(GLYPHS / (name + ".svg")).getroot()
    box = numbers(root.get("viewBox"))
    scale = cap_height / 100.0

    def to_font(p):
        return (p[0] * scale, (100.0 - p[1]) * scale)

    outline = Outline()
    for element in root.iter():
        tag = element.tag.rsplit("}", 1)[-1]
        stroked = element.get("fill") == "none"
        width = float(element.get("stroke-width", "0"))
        cut = "cut" in element.get("class", "").split()
        if tag == "path":
            for polygon in path_polygons(element.get("d")):
                if stroked:
                    stroke(outline, polygon, width, to_font)
                else:
                    outline.add([to_font(p) for p in polygon], cut)
        elif tag in ("polygon", "polyline"):
            points = point_list(element.get("points"))
            if stroked:
                stroke(outline, points + (points[:1] if tag == "polygon" else []), width, to_font)
            else:
                outline.add([to_font(p) for p in points], cut)
        elif tag == "line":
            points = [(float(element.get("x1")), float(element.get("y1"))),
                      (float(element.get("x2")), float(element.get("y2")))]
            stroke(outline, points, width, to_font)
        elif tag == "rect":
            x, y = float(element.get("x", "0")), float(element.get("y", "0"))
            w, h = float(element.get("width")), float(element.get("height"))
            outline.add([to_font(p) for p in ((x, y), (x + w, y), (x + w, y + h), (x, y + h))], cut)
        elif tag == "circle":
            cx, cy, r = float(element.get("cx")), float(element.get("cy")), float(element.get("r"))
            if stroked:
                outline.add([to_font(p) for p in circle_points(cx, cy, r + width / 2, 48)])
                outline.add([to_font(p) for p in circle_points(cx, cy, r - width / 2, 48)], cut=True)
            else:
                outline.add([to_font(p) for p in circle_points(cx, cy, r, 48)], cut)
    advance = otRound((box[0] + box[2]) * scale)
    return outline, advance


def add_glyph(font, name, pen_drawing, advance):
    """Adds (or replaces) a TrueType glyph drawn by pen_drawing(pen)."""
    pen = TTGlyphPen(None)
    pen_drawing(pen)
    glyph = pen.glyph()
    glyph.recalcBounds(font["glyf"])
    if name not in font["glyf"].glyphs:
        order = font.getGlyphOrder() + [name]
        font.setGlyphOrder(order)
        font["glyf"].glyphOrder = order
    font["glyf"][name] = glyph
    font["hmtx"][name] = (advance, getattr(glyph, "xMin", 0))


def add_drawn_glyph(font, name, drawing, cap_height):
    outline, advance = read_drawing(drawing, cap_height)
    add_glyph(font, name, outline.draw, advance)


def copy_glyph(source, source_name, target, target_name):
    """Copies a glyph's outline (components decomposed, quadratic curves kept)
    and advance from one static TrueType font into another."""
    recording = DecomposingRecordingPen(source.getGlyphSet())
    source.getGlyphSet()[source_name].draw(recording)
    add_glyph(target, target_name, recording.replay, source["hmtx"][source_name][0])


def map_characters(font, mapping, keep):
    """Adds the mapping to the character map and keeps only the characters of
    keep (the subsetter also keeps those of glyphs it was asked for)."""
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap.update(mapping)
            table.cmap = {c: g for c, g in table.cmap.items() if c in keep}


def glyph_name(codepoint):
    return "uni%04X" % codepoint


# ------------------------------------------------------ embedded fonts ------

def subset(font, codepoints, features, extra_glyphs=()):
    options = Options()
    options.layout_features = list(features)
    options.name_IDs = list(range(26))
    options.name_languages = ["*"]
    options.glyph_names = True
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.drop_tables += ["DSIG", "STAT"]
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=codepoints, glyphs=list(extra_glyphs))
    subsetter.subset(font)
    return font


def static_instance(variable_font, location):
    font = instancer.instantiateVariableFont(variable_font, location, inplace=False)
    if "STAT" in font:
        del font["STAT"]
    return font


def make_numbers_font(text_font):
    """The numbers and symbols font."""
    cap_height = text_font["OS/2"].sCapHeight
    font = static_instance(text_font, NUMBERS_INSTANCE)
    narrow = static_instance(text_font, NUMBERS_NARROW_INSTANCE)
    cmap = font.getBestCmap()
    digit_names = [cmap[ord(d)] for d in DIGITS]
    tabular = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for feature in font["GSUB"].table.FeatureList.FeatureRecord:
            if feature.FeatureTag == "tnum":
                for index in feature.Feature.LookupListIndex:
                    for subtable in font["GSUB"].table.LookupList.Lookup[index].SubTable:
                        tabular.update(getattr(subtable, "mapping", {}))
    tabular_names = [tabular[name] for name in digit_names]

    subset(font, [ord(c) for c in NUMBERS_TEXT], ["kern"], tabular_names)
    # Rounding in the instance can leave the tabular digits a unit or two
    # apart; they share the zero's advance.
    for name in tabular_names:
        font["hmtx"][name] = (font["hmtx"][tabular_names[0]][0], font["hmtx"][name][1])
    font["post"].formatType = 2.0

    narrow_cmap = narrow.getBestCmap()
    narrow_names = []
    for digit in DIGITS:
        name = "%s.ss01" % glyph_name(ord(digit))
        copy_glyph(narrow, narrow_cmap[ord(digit)], font, name)
        narrow_names.append(name)

    add_drawn_glyph(font, NEUTRAL_MARK, NEUTRAL_MARK, cap_height)
    mapping = {}
    for codepoint in NUMBERS_SYMBOLS:
        name = glyph_name(codepoint)
        if (GLYPHS / (name + ".svg")).is_file():
            add_drawn_glyph(font, name, name, cap_height)
            mapping[codepoint] = name
        else:
            mapping[codepoint] = NEUTRAL_MARK
    map_characters(font, mapping, set(map(ord, NUMBERS_TEXT)) | set(NUMBERS_SYMBOLS))

    del font["GSUB"]
    addOpenTypeFeaturesFromString(font, (
        "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
        "feature tnum {\n  sub [%s] by [%s];\n} tnum;\n"
        "feature ss01 {\n  sub [%s] by [%s];\n} ss01;\n") % (
            " ".join(digit_names), " ".join(tabular_names), " ".join(digit_names), " ".join(narrow_names)),
        tables=["GSUB"])
    rename(font, "Varn Numbers", "VarnNumbers",
           "Varn Numbers: digits and signs of Varn Sans with the editor's symbols and units.")
    font["OS/2"].usWidthClass = 3
    return font


def make_plugin_symbols_font(text_font):
    cap_height = text_font["OS/2"].sCapHeight
    font = subset(static_instance(text_font, {"wght": 400, "wdth": 100, "slnt": 0}), [0x20], [])
    font["post"].formatType = 2.0
    add_drawn_glyph(font, NEUTRAL_MARK, NEUTRAL_MARK, cap_height)
    mapping = {}
    for letter in PLUGIN_SYMBOL_LETTERS:
        drawing = PLUGIN_SYMBOL_DRAWINGS.get(letter)
        if drawing:
            add_drawn_glyph(font, drawing, drawing, cap_height)
        mapping[ord(letter)] = drawing or NEUTRAL_MARK
    map_characters(font, mapping, set(mapping))
    rename(font, "Varn Plugin Symbols", "VarnPluginSymbols", "Varn Plugin Symbols: the plug-in's task symbols.")
    return font


def make_display_font():
    """InterDisplay at weight 500, narrowed to semi-condensed."""
    display = add_width_axis(load(INTER_DISPLAY))
    cap_height = display["OS/2"].sCapHeight
    font = static_instance(display, DISPLAY_INSTANCE)
    present = set(font.getBestCmap()) & set(DISPLAY_CHARACTERS)
    subset(font, sorted(present), ["*"])
    font["post"].formatType = 2.0
    add_drawn_glyph(font, NEUTRAL_MARK, NEUTRAL_MARK, cap_height)
    map_characters(font, {c: NEUTRAL_MARK for c in DISPLAY_MARKS}, present | set(DISPLAY_MARKS))
    rename(font, "Varn Display Semi Condensed", "VarnDisplaySemiCondensed",
           "Varn Display Semi Condensed: Inter Display Medium narrowed to 87.5 %, renamed.")
    font["OS/2"].usWidthClass = 4
    font["OS/2"].usWeightClass = 500
    return font


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "fonts"
    out.mkdir(parents=True, exist_ok=True)
    text_font = make_text_font()
    save(text_font, out / ".textv.1")
    text_font = load(out / ".textv.1")
    save(make_display_text_font(), out / ".text2v.1")
    save(make_numbers_font(text_font), out / "QvlNumbersCompressed.ttf")
    save(make_plugin_symbols_font(text_font), out / "PluginSymbols.otf")
    save(make_display_font(), out / "CustomEmbedFont.ttf")


if __name__ == "__main__":
    main()
