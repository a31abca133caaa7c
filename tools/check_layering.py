#!/usr/bin/python3
"""Fails when an include or a CMake link points up or sideways in the ladder of floors.

Every source file belongs to the unit whose folder is the longest prefix of
its path. A unit may include headers of its own unit and of the units on lower
floors; a unit on the same floor, or on a higher one, is refused. The same
holds for the links between our CMake targets, and JUCE (its headers and the
varn_juce library) is only for the floors from the plug-in up. Tests, benchmarks
and tools may use every floor, but no floor may use them.

Usage: tools/check_layering.py [project root]   (exit 1 on a refused edge)
"""
from pathlib import Path
import re
import sys

# The ladder, bottom to top: each floor lists its units. This table is the one
# place that says which edges are allowed.
FLOORS = [
    ["platform"],
    ["vector"],
    ["dsp"],
    ["definitions", "engine/handover"],
    ["engine/host"],
    ["product/tables"],
    ["product/tape"],
    ["product/tube"],
    ["product/chain"],
    ["plugin"],
    ["plugin/state"],
    ["plugin/processor"],
    ["ui/toolkit"],
    ["ui/controls"],
    ["ui/presets"],
    ["ui/sketch"],
    ["ui/editor"],
    ["bundle"],
]

# Folders outside the ladder that may use every floor and that no floor may use.
FREE = ["tests", "bench", "tools"]

# The lowest floor that may use JUCE.
JUCE_FROM = "plugin"

# Our CMake targets that lie outside the folder-library convention.
TARGET_UNITS = {
    "varn_platform": "platform",
    "varn_vector": "vector",
    "varn_juce": "juce",
    # The plug-in itself: its formats' entry points joined to the editor.
    "Varn": "bundle",
    "varn_binary_data": "ui/toolkit",
}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".inc", ".in"}

# Headers the build generates into its own folders; they have no folder in the tree.
GENERATED = {"VarnTitleOutlines.h", "BinaryData.h", "JuceLV2Defines.h"}


def floor_of(unit):
    for rank, units in enumerate(FLOORS):
        if unit in units:
            return rank
    return None


UNITS = sorted((u for units in FLOORS for u in units), key=len, reverse=True)


def unit_of(path):
    """The unit of a project-relative path; None for resources and other data."""
    for free in FREE:
        if path == free or path.startswith(free + "/"):
            return free
    for unit in UNITS:
        if path == unit or path.startswith(unit + "/"):
            return unit
    return None


def allowed(user, used):
    """Whether unit `user` may depend on unit `used`."""
    if used == user or used is None:
        return True
    if user in FREE:
        return True
    if used in FREE:
        return False
    if used == "juce":
        return floor_of(user) >= floor_of(JUCE_FROM)
    return floor_of(used) < floor_of(user)


QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<(juce_[a-z_]+)/")


def include_problems(root):
    problems = []
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root).as_posix()
        if path.suffix not in SOURCE_SUFFIXES or rel.startswith(("build", ".git")):
            continue
        user = unit_of(rel)
        if user is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if m := QUOTED.match(line):
                name = m.group(1)
                if "/" not in name:
                    if name not in GENERATED:
                        problems.append(f"{rel}:{number}: include \"{name}\" does not name its folder")
                    continue
                used = unit_of(name)
                if not allowed(user, used):
                    problems.append(f"{rel}:{number}: {user} may not include {name} ({used})")
            elif m := ANGLED.match(line):
                if not allowed(user, "juce"):
                    problems.append(f"{rel}:{number}: {user} may not include JUCE ({m.group(1)})")
    return problems


LIBRARY = re.compile(r"varn_folder_library\(\s*([^\s)]+)\s+([^\s)]+)")
LINK = re.compile(r"target_link_libraries\(\s*(\S+)([^)]*)\)", re.S)
DEPS = re.compile(r"varn_folder_library\(\s*(\S+)\s+\S+([^)]*)\)", re.S)


def link_problems(root):
    lists = sorted(p for p in root.rglob("CMakeLists.txt") if not p.relative_to(root).as_posix().startswith("build"))
    lists += sorted((root / "cmake").glob("*.cmake"))
    units = dict(TARGET_UNITS)
    texts = {}
    for cmake in lists:
        text = re.sub(r"#[^\n]*", "", cmake.read_text(encoding="utf-8"))
        texts[cmake] = text
        here = cmake.parent.relative_to(root).as_posix()
        for name, folder in LIBRARY.findall(text):
            folder = folder.replace("${CMAKE_CURRENT_SOURCE_DIR}", here).replace("${PROJECT_SOURCE_DIR}/", "")
            units[name] = unit_of(folder.strip("/").removeprefix("./"))
    problems = []
    for cmake, text in texts.items():
        rel = cmake.relative_to(root).as_posix()
        here_unit = unit_of(cmake.parent.relative_to(root).as_posix())
        edges = [(t, body) for t, body in LINK.findall(text)]
        edges += [(t, body.split("DEPS", 1)[1]) for t, body in DEPS.findall(text) if "DEPS" in body]
        for target, body in edges:
            user = units.get(target, here_unit if target.startswith("varn_") else None)
            if target not in units and not target.startswith("varn_"):
                # Executables of tests and benchmarks, the plug-in's format targets.
                user = here_unit
            if user is None:
                continue
            for word in body.split():
                used = units.get(word)
                if used is not None and not allowed(user, used):
                    problems.append(f"{rel}: {target} ({user}) may not link {word} ({used})")
    return problems


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    problems = include_problems(root) + link_problems(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} edge(s) against the ladder in tools/check_layering.py")
        return 1
    print("layering: every include and link follows the ladder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
