#!/usr/bin/python3
"""Fails when an include, a link or a symbol points up or sideways in the ladder of floors.

The ladder is the table FLOORS below. Every file of ours belongs to the unit
whose folder is the longest prefix of its path; a file in a folder no unit
lists is refused, and so is every include of it. A unit may use its own unit
and the units on lower floors; a unit on the same floor (side by side) or on a
higher one is refused, and so is a lower one that a unit of USES_ONLY leaves
out. Each unit also lists the system libraries it may use;
JUCE is for the floors from JUCE_FROM up. Tests, benchmarks and tools (FREE)
may use everything, and nothing may use them.

The check reads what the compiler and the linker really see, so it needs the
main build (it runs after it):
- includes: every source the build compiles (each file of a unity batch on its
  own, with the batch's flags) and every header and fragment of ours goes
  through the preprocessor with `-H`; the printed include tree gives each
  edge fully resolved, however it is spelled (angle brackets, `..`, macros);
- links: CMake's own graph (`--graphviz`), so links through variables and
  generator expressions count as CMake resolved them;
- symbols: `nm` over the objects of our targets; a symbol an object needs
  whose only strong definitions lie in units it may not use is refused (a
  function declared low and defined high).

Usage: tools/check_layering.py [--build BUILD_DIR] [--table TABLE.py] [root]
Exit 1 with one line per refused edge; a one-line OK otherwise. --table names
a Python file whose FLOORS, FREE, JUCE_FROM, JUCE_DIRS, TARGET_UNITS,
GENERATED and USES_ONLY replace the ones here (the checker's own test uses it).
"""
import argparse
import json
import multiprocessing
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

# ---------------------------------------------------------------------------
# The policy: the one table that says which edges are allowed.
#
# FLOORS lists the floors bottom to top; each floor maps its units (folder
# prefixes, the longest wins) to the libraries they may use besides the C and
# C++ standard libraries (names: see LIBRARY_HEADERS and LIBRARY_LINKS).
# Renaming a unit is a change of its line here and, where it has one, of its
# entry in TARGET_UNITS / GENERATED.
FLOORS = [
    {"resources": ""},  # data the code embeds (curve tables), no code
    {"platform/vdsp": "fftw sleef",
     "platform/canvas": "cairo pango harfbuzz fontconfig freetype glib",
     "platform/prefs": "nlohmann-json",
     "platform/x11": "x11"},
    {"vector": ""},
    {"dsp/core": "zlib"},
    {"dsp/buffers": "", "dsp/smoothing": ""},
    {"dsp/fir": "", "dsp/noise": "", "dsp/switching": ""},
    {"dsp/filters": "", "dsp/resampling": "", "dsp/spectrum": ""},
    {"definitions": "nlohmann-json"},
    {"engine/handover": ""},
    {"engine/host": ""},
    {"product/tables": ""},
    {"product/tape": ""},
    {"product/tube": ""},
    {"product/chain": ""},
    {"plugin": "nlohmann-json"},
    {"plugin/state": "nlohmann-json"},
    {"plugin/processor": ""},
    {"ui/toolkit": "nlohmann-json zlib"},
    {"ui/controls": "nlohmann-json"},
    {"ui/presets": ""},
    {"ui/sketch": ""},
    {"ui/panel": "nlohmann-json"},
    {"ui/editor": ""},
    {"bundle": ""},  # the bundle: plug-in entry, factories, format clients
]

# Units that may use only some of the floors below them: the unit and the
# folder prefixes of ours it may use. The widget toolkit knows nothing of the
# product: the editor hands it the product's constants.
USES_ONLY = {
    "ui/toolkit": ["resources", "platform", "vector", "dsp", "engine/handover"],
}

# Folders outside the ladder: they may use every floor and every library, and
# no floor may use them.
FREE = ["tests", "bench", "tools"]

# The lowest floor that may use JUCE (its headers, juce:: targets, varn_juce).
JUCE_FROM = "plugin"

# Where JUCE's modules are installed (Debian's juce-modules-source).
JUCE_DIRS = ["/usr/share/juce"]

# Targets whose sources span folders, or that are not ours but stand for a
# library: the unit (or "juce") they count as.
TARGET_UNITS = {
    "varn_juce": "juce",
    "Varn": "bundle",
    "Varn_VST3": "bundle",
    "Varn_LV2": "bundle",
    "Varn_Standalone": "bundle",
    "varn_binary_data": "ui/toolkit",
}

# Files the build generates into the build folder, by name: their owning unit
# (or "juce" for JUCE's own generated headers).
GENERATED = {
    "BinaryData.h": "ui/toolkit",
    "VarnTitleOutlines.h": "definitions",
    "JuceLV2Defines.h": "bundle",
    "JuceHeader.h": "juce",
    "JucePluginDefines.h": "juce",
}

# System headers by folder or file under an include root: the library they
# belong to. Anything else directly under the include root is the C library.
LIBRARY_HEADERS = {
    "cairo": "cairo", "pango-1.0": "pango", "pango": "pango", "harfbuzz": "harfbuzz",
    "fontconfig": "fontconfig", "freetype2": "freetype", "ft2build.h": "freetype",
    "glib-2.0": "glib", "glib.h": "glib",
    "fftw3.h": "fftw", "sleef.h": "sleef", "X11": "x11", "GL": "gl", "EGL": "gl", "KHR": "gl",
    "nlohmann": "nlohmann-json", "zlib.h": "zlib", "zconf.h": "zlib",
    "gtest": "gtest", "gmock": "gtest", "benchmark": "benchmark",
    "png.h": "png", "jpeglib.h": "jpeg", "alsa": "alsa",
}
# Folders of the C library and the compiler (always allowed).
STANDARD_HEADER_DIRS = {"sys", "bits", "linux", "asm", "asm-generic", "gnu", "net", "netinet", "arpa"}

# Libraries in CMake's link graph: a pattern on the item's name (an imported
# target, a library file or a -l flag) and the library it is.
LIBRARY_LINKS = [
    (r"^juce::|^varn_juce$", "juce"),
    (r"cairo", "cairo"), (r"pango", "pango"), (r"harfbuzz", "harfbuzz"),
    (r"fontconfig", "fontconfig"), (r"freetype", "freetype"), (r"g(object|lib)-2", "glib"),
    (r"fftw", "fftw"), (r"sleef", "sleef"), (r"X11", "x11"), (r"(^|[/:])(lib)?(GL|EGL|OpenGL)\b", "gl"),
    (r"nlohmann", "nlohmann-json"), (r"ZLIB|(^|/)(lib)?z(\.so|$)", "zlib"),
    (r"GTest|gtest|gmock", "gtest"), (r"benchmark", "benchmark"),
    (r"Threads::|pthread|atomic|(^|/)(lib)?(m|dl|rt)(\.so|$)", "standard"),
]

# The C and C++ standard libraries, the compiler's own headers: every unit.
ALWAYS = {"standard"}

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".inl", ".ipp"}
HEADER_SUFFIXES = {".h", ".hh", ".hpp", ".inc", ".inl", ".ipp"}


# ---------------------------------------------------------------------------
# The ladder as questions.

class Ladder:
    def __init__(self, table):
        self.floors = table["FLOORS"]
        self.free = table["FREE"]
        self.rank = {u: i for i, floor in enumerate(self.floors) for u in floor}
        self.libraries = {u: set(libs.split()) for floor in self.floors for u, libs in floor.items()}
        self.units = sorted(self.rank, key=len, reverse=True)
        self.juce_from = table["JUCE_FROM"]
        self.uses_only = table["USES_ONLY"]

    def unit_of(self, rel):
        """The unit of a project-relative path; None for a folder no unit lists."""
        for unit in self.free + self.units:
            if rel == unit or rel.startswith(unit + "/"):
                return unit
        return None

    def may_use(self, user, used):
        """Why `user` may not use unit or library `used`; None when it may."""
        if used == user or user in self.free or used in ALWAYS:
            return None
        if used in self.free:
            return f"{used} is free-standing: no floor may use it"
        if used in self.rank:
            if self.rank[used] == self.rank[user]:
                return f"{used} stands beside {user} on its floor"
            if self.rank[used] > self.rank[user]:
                return f"{used} is above {user}"
            only = self.uses_only.get(user)
            if only is not None and not any(used == p or used.startswith(p + "/") for p in only):
                return f"{user} uses only {', '.join(only)} of the floors below it"
            return None
        if used == "juce":
            return None if self.rank[user] >= self.rank[self.juce_from] else f"JUCE is for the floors from {self.juce_from} up"
        if used in self.libraries[user]:
            return None
        return f"library {used} is not on the list of {user}"


def load_table(path):
    table = {k: v for k, v in globals().items()
             if k in ("FLOORS", "FREE", "JUCE_FROM", "JUCE_DIRS", "TARGET_UNITS", "GENERATED", "USES_ONLY")}
    if path:
        scope = {"__file__": os.path.realpath(path)}
        exec(compile(Path(path).read_text(encoding="utf-8"), str(path), "exec"), scope)
        table.update({k: v for k, v in scope.items() if k in table})
    return table


# ---------------------------------------------------------------------------
# Where a resolved file lies.

class Places:
    def __init__(self, root, build, table, ladder):
        self.root, self.build, self.ladder = root, build, ladder
        self.juce_dirs = [os.path.realpath(d) for d in table["JUCE_DIRS"]]
        self.generated = table["GENERATED"]

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def is_ours(self, path):
        return path.startswith(self.root + "/") and not path.startswith(self.build + "/")

    def owner(self, path):
        """(unit or library, None) or (None, reason to refuse the file itself)."""
        if path.startswith(self.build + "/"):
            name = os.path.basename(path)
            if name in self.generated:
                return self.generated[name], None
            return None, f"generated file {name} has no owning unit in GENERATED"
        if any(path.startswith(d + "/") for d in self.juce_dirs):
            return "juce", None
        if path.startswith(self.root + "/"):
            unit = self.ladder.unit_of(self.rel(path))
            return (unit, None) if unit else (None, "lies in a folder the ladder does not list")
        return system_library(path), None


def system_library(path):
    parts = Path(path).parts
    for i, part in enumerate(parts):
        if part == "include" and i + 1 < len(parts):
            rest = parts[i + 1:]
            if "c++" in rest[:1] or "gcc" in parts:
                return "standard"
            for part in rest[:2]:
                if part in LIBRARY_HEADERS:
                    return LIBRARY_HEADERS[part]
            if rest[0] in STANDARD_HEADER_DIRS or rest[0].startswith("x86_64") or len(rest) == 1:
                return "standard"
            return rest[0]
    return "standard" if "/gcc/" in path else path


# ---------------------------------------------------------------------------
# Includes: the preprocessor's include tree of every file.

def compile_commands(build):
    """{source path: (argv without output and source, cwd)}, unity batches split."""
    commands = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        argv = entry.get("arguments") or shlex.split(entry["command"])
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        flags = preprocessor_flags(argv, entry["file"], source)
        commands[source] = (flags, entry["directory"])
        if "/Unity/unity_" in source:
            for member in re.findall(r'#include\s+"([^"]+)"', Path(source).read_text()):
                commands[os.path.realpath(member)] = (flags, entry["directory"])
    return commands


def preprocessor_flags(argv, given, source):
    if "ccache" in os.path.basename(argv[0]):
        argv = argv[1:]
    flags, skip = [], False
    for arg in argv:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD", given, source):
            continue
        else:
            flags.append(arg)
    return flags


def nearest_flags(path, commands, root):
    """The flags of the file's own compile command, else of the closest one by folder."""
    if path in commands:
        return commands[path]
    folder = os.path.dirname(path)
    while folder.startswith(root):
        near = [c for s, c in commands.items() if os.path.dirname(s) == folder]
        if near:
            return near[0]
        folder = os.path.dirname(folder)
    ours = [c for s, c in commands.items() if s.startswith(root + "/")]
    return ours[0] if ours else None


def include_tree(job):
    """The (includer, included) edges of one preprocessor run, resolved."""
    path, flags, cwd = job
    language = [] if path.endswith(".c") else ["-x", "c++"]
    # GCC can leave macro expansion out of the text between directives: the
    # include hierarchy is the same and the run takes some 40 % less time.
    fast = ["-fdirectives-only"] if not any("clang" in os.path.basename(a) for a in flags[:2]) else []
    run = subprocess.run(flags + fast + ["-E", "-H", "-w", "-o", os.devnull] + language + [path],
                         cwd=cwd, capture_output=True, text=True, errors="replace")
    stack, edges = [path], set()
    for line in run.stderr.splitlines():
        m = re.match(r"^(\.+) (.+)$", line)
        if not m:
            continue
        depth = len(m.group(1))
        included = os.path.realpath(os.path.join(cwd, m.group(2)))
        del stack[depth:]
        if len(stack) == depth:
            edges.add((stack[-1], included))
            stack.append(included)
    return edges


def our_sources(root, build, juce_dirs):
    """Every source-like file under the root, outside build folders and JUCE."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))
                   and os.path.realpath(os.path.join(folder, d)) not in [build] + juce_dirs]
        for name in files:
            if os.path.splitext(name)[1] in SOURCE_SUFFIXES:
                yield os.path.realpath(os.path.join(folder, name))


def include_problems(places, commands, jobs):
    root = places.root
    files = set(our_sources(root, places.build, places.juce_dirs))
    # Every compiled source of ours, and every header and fragment of ours on its own.
    work = []
    for path in sorted(files | {s for s in commands if places.is_ours(s)}):
        flags = nearest_flags(path, commands, root)
        if flags:
            work.append((path, flags[0], flags[1]))
    with multiprocessing.Pool(jobs) as pool:
        edges = set().union(*pool.map(include_tree, work, chunksize=4))
    problems = []
    for path in sorted(files):
        _, reason = places.owner(path)
        if reason:
            problems.append(f"{places.rel(path)}: {reason}")
    for includer, included in sorted(edges):
        if places.is_ours(includer):
            problems += edge_problem(places, includer, included)
    return problems


def edge_problem(places, includer, included):
    user, _ = places.owner(includer)
    if user is None:
        return []  # the file itself is refused once
    used, reason = places.owner(included)
    shown = places.rel(included) if places.is_ours(included) else included
    reason = reason or places.ladder.may_use(user, used)
    if reason is None:
        return []
    return [f"{places.rel(includer)}{line_of(includer, included)}: {user} may not include {shown} ({reason})"]


def line_of(includer, included):
    """':N' for the first include line that names the included file, if one does."""
    name = os.path.basename(included)
    try:
        lines = Path(includer).read_text(errors="replace").splitlines()
    except OSError:
        return ""
    for number, line in enumerate(lines, 1):
        if re.match(r"\s*#\s*include", line) and name in line:
            return f":{number}"
    return ""


# ---------------------------------------------------------------------------
# Links: CMake's graph of targets.

def cmake_graph(build, scratch):
    """The codemodel's targets and the direct link edges, from one re-configure."""
    query = build / ".cmake/api/v1/query/codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    dot = Path(scratch) / "graph.dot"
    subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True, capture_output=True)
    return codemodel_targets(build), graphviz_edges(dot.read_text())


def codemodel_targets(build):
    reply = build / ".cmake/api/v1/reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    model = index["reply"]["codemodel-v2"]["jsonFile"]
    configuration = json.loads((reply / model).read_text())["configurations"][0]
    return [json.loads((reply / t["jsonFile"]).read_text()) for t in configuration["targets"]]


def graphviz_edges(text):
    names = {}
    for node, label in re.findall(r'"(node\d+)" \[ label = "([^"]*)"', text):
        alias = re.search(r"\\n\((.*)\)$", label)
        names[node] = alias.group(1) if alias else label
    return [(names[a], names[b]) for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text)]


def target_units(targets, places, table):
    """{target name: set of units}, from TARGET_UNITS or the folders of its sources.

    A library whose sources span units (dsp's folders in one archive) counts
    as all of them: as a user it may link what any of them may (its files and
    objects are checked one by one), and a user must be allowed all of them.
    """
    units = {}
    for target in targets:
        name = target["name"]
        if name in table["TARGET_UNITS"]:
            units[name] = {table["TARGET_UNITS"][name]}
            continue
        paths = [os.path.realpath(os.path.join(places.root, s["path"])) for s in target.get("sources", [])]
        owned = {places.owner(p)[0] for p in paths if places.is_ours(p)} - {None}
        if owned:
            units[name] = owned
    return units


def library_of_link(item):
    for pattern, library in LIBRARY_LINKS:
        if re.search(pattern, item, re.I):
            return library
    return None


def used_by_link(item, units, edges):
    """The units and libraries one link item stands for; an imported group
    that is no library of LIBRARY_LINKS stands for what it links."""
    if item in units:
        return units[item]
    library = library_of_link(item)
    if library:
        return {library}
    inner = [b for a, b in edges if a == item]
    if not inner:
        return {os.path.basename(item)}
    return set().union(*(used_by_link(b, units, edges) for b in inner))


def link_problems(edges, units, ladder):
    problems = []
    for user_target, used_target in sorted(set(edges)):
        users = units.get(user_target, set()) - {"juce"}
        if not users:
            continue
        for used in sorted(used_by_link(used_target, units, edges)):
            reasons = [ladder.may_use(user, used) for user in sorted(users)]
            if all(reasons):
                problems.append(f"target {user_target} ({', '.join(sorted(users))}) may not link {used_target} ({reasons[0]})")
    return problems


# ---------------------------------------------------------------------------
# Symbols: which unit's objects define what another unit's objects need.

def object_files(targets, units, places, build):
    """{object file: set of units of the sources compiled into it}."""
    objects = {}
    for target in targets:
        if target["name"] not in units:
            continue
        sources = [os.path.realpath(os.path.join(places.root, s["path"])) for s in target.get("sources", [])]
        folder = build / target["paths"]["build"] / "CMakeFiles" / (target["name"] + ".dir")
        for obj in folder.rglob("*.o"):
            objects[str(obj)] = object_units(obj, sources, places) or units[target["name"]]
    return objects


def object_units(obj, sources, places):
    """The units of the sources an object was compiled from (a unity batch: of its members)."""
    source = str(obj)[:-2]
    if "/Unity/unity_" in source and os.path.exists(source):
        members = [os.path.realpath(m) for m in re.findall(r'#include\s+"([^"]+)"', Path(source).read_text())]
    else:
        tail = source.split(".dir/", 1)[1]
        members = [s for s in sources if s.endswith("/" + tail)]
    return {places.owner(m)[0] for m in members} - {None}


def symbols_of(obj):
    run = subprocess.run(["nm", "--no-sort", obj], capture_output=True, text=True)
    defined, needed = set(), set()
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[0] == "U":
            needed.add(fields[1])
        elif len(fields) == 3 and fields[1] in "TDBRGS":
            defined.add(fields[2])
    return obj, defined, needed


def symbol_problems(objects, ladder, places, jobs):
    """A symbol an object needs whose every strong definition lies in a unit it may not use.

    Definitions in the free folders do not count: tests replace the global
    allocation functions to count them, which no floor relies on.
    """
    with multiprocessing.Pool(jobs) as pool:
        tables = pool.map(symbols_of, sorted(objects), chunksize=8)
    definers = {}
    for obj, defined, _ in tables:
        for symbol in defined:
            definers.setdefault(symbol, set()).update(objects[obj] - set(ladder.free))
    refused = []
    for obj, _, needed in tables:
        users = objects[obj] - {"juce"} - set(ladder.free)
        for symbol in sorted(needed) if users else []:
            units = definers.get(symbol)
            if not units or users & units:
                continue
            reasons = [ladder.may_use(u, d) for u in sorted(users) for d in sorted(units)]
            if all(reasons):
                refused.append((obj, users, symbol, units, reasons[0]))
    names = demangle([symbol for _, _, symbol, _, _ in refused])
    return [f"{os.path.relpath(obj, places.build)}: {', '.join(sorted(users))} needs {names[symbol]}, defined only in "
            f"{', '.join(sorted(units))} ({reason})" for obj, users, symbol, units, reason in refused]


def demangle(symbols):
    run = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    return dict(zip(symbols, run.stdout.splitlines())) if run.returncode == 0 else {s: s for s in symbols}


# ---------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", nargs="?", default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--build", help="the main build folder (default: ROOT/build)")
    parser.add_argument("--table", help="a Python file with the ladder to use instead of this one's")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    root = Path(os.path.realpath(args.root))
    build = Path(os.path.realpath(args.build or root / "build"))
    if not (build / "compile_commands.json").exists():
        sys.exit(f"layering: {build} holds no compile_commands.json; build the project first")

    table = load_table(args.table)
    ladder = Ladder(table)
    places = Places(str(root), str(build), table, ladder)
    with tempfile.TemporaryDirectory() as scratch:
        targets, edges = cmake_graph(build, scratch)
    units = target_units(targets, places, table)
    problems = include_problems(places, compile_commands(build), args.jobs)
    problems += link_problems(edges, units, ladder)
    problems += symbol_problems(object_files(targets, units, places, build), ladder, places, args.jobs)

    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} edge(s) against the ladder in tools/check_layering.py")
        return 1
    print("layering: every include, link and symbol follows the ladder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
