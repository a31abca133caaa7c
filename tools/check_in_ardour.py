#!/usr/bin/env python3
"""Checks the built Varn bundles in a real Linux DAW: Ardour 7, headless.

Ardour's Lua session tool (ardour7-lua) with the "None (Dummy)" audio backend
builds a session in a temporary folder with a mono and a stereo track for each
plug-in format, each holding a short test signal (clicks and a sine burst at
-12 dBFS, 48 kHz). Varn goes on them as VST3 and as LV2 with a few parameters
set; every track is exported alone, the session is saved, closed, reopened
and exported again. The script prints, per format and track, peak and RMS of
each output channel, whether both channels sound, the latency Ardour reports
and whether the bounce after reopening equals the first one sample for
sample. It exits non-zero when a check fails.

Nothing outside the temporary folder is touched: HOME and the XDG folders
point into it, so Ardour's configuration, plug-in cache and the user's
~/.vst3 stay as they are. Ardour itself is not installed by scripts/setup;
install it with `sudo apt-get install ardour` (Debian 12: Ardour 7.3).

Usage: tools/check_in_ardour.py [--build DIR] [--keep]
"""

import argparse
import glob
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

RATE = 48000
SIGNAL_SECONDS = 2.0
EXPORT_SECONDS = 2.5
SILENT_DBFS = -90.0
FORMATS = ("vst3", "lv2")
# Track name and channels; "mono-strict" has Ardour's strict I/O on, as
# tracks added in Ardour's window have by default.
LAYOUTS = (("mono", 1), ("mono-strict", 1), ("stereo", 2))
# Parameter label and the value (0..1, as both formats take it) or the
# label of the choice to select.
SETTINGS = (("Drive", 0.8), ("Tube Mode", "6L6 Med"), ("Tape Mode", "8 Track Lo"), ("HQ Mode", 1.0))
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SESSION_SCRIPT = os.path.join(HERE, "ardour", "varn_session.lua")


def find_ardour():
    """Returns (ardour7-lua, vst3 scanner) or exits with install advice."""
    lua = shutil.which("ardour7-lua")
    scanners = sorted(glob.glob("/usr/lib/ardour7/ardour-vst3-scanner"))
    if lua is None or not scanners:
        sys.exit("Ardour 7 is not installed (ardour7-lua and its VST3 scanner are needed).\n"
                 "Install it with: sudo apt-get install ardour")
    return lua, scanners[0]


def test_signal(channel):
    """Clicks at 0.25, 0.5 and 0.75 s, then a 1 kHz burst at -12 dBFS from
    1.0 to 1.5 s with 5 ms raised-cosine edges; the right channel of the
    stereo track carries the same at half the level."""
    level = 1.0 if channel == 0 else 0.5
    samples = [0.0] * int(SIGNAL_SECONDS * RATE)
    for seconds in (0.25, 0.5, 0.75):
        samples[int(seconds * RATE)] = 0.5 * level
    amplitude = 10.0 ** (-12.0 / 20.0) * level
    start, end, edge = int(1.0 * RATE), int(1.5 * RATE), int(0.005 * RATE)
    for n in range(start, end):
        ramp = min(1.0, (n - start) / edge, (end - 1 - n) / edge)
        gain = 0.5 - 0.5 * math.cos(math.pi * ramp)
        samples[n] = amplitude * gain * math.sin(2.0 * math.pi * 1000.0 * (n - start) / RATE)
    return samples


def write_float_wav(path, channels):
    frames = len(channels[0])
    data = struct.pack("<%df" % (frames * len(channels)),
                       *[channels[c][n] for n in range(frames) for c in range(len(channels))])
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3,
                         len(channels), RATE, RATE * 4 * len(channels), 4 * len(channels), 32,
                         b"data", len(data))
    with open(path, "wb") as out:
        out.write(header + data)


def read_float_wav(path):
    """Returns the channels of a 32-bit float WAV as lists of floats."""
    with open(path, "rb") as wav:
        blob = wav.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s is not a WAV file" % path)
    offset, channels, data = 12, 0, None
    while offset + 8 <= len(blob):
        chunk, size = struct.unpack_from("<4sI", blob, offset)
        body = blob[offset + 8:offset + 8 + size]
        if chunk == b"fmt ":
            tag, channels = struct.unpack_from("<HH", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag not in (3, 0xFFFE) or bits != 32:
                raise ValueError("%s is not 32-bit float" % path)
        elif chunk == b"data":
            data = body
        offset += 8 + size + (size & 1)
    if not data or channels == 0:
        raise ValueError("%s holds no samples" % path)
    values = struct.unpack("<%df" % (len(data) // 4), data)
    return [list(values[c::channels]) for c in range(channels)]


def dbfs(value):
    return 20.0 * math.log10(value) if value > 0.0 else float("-inf")


def lv2_properties(bundle):
    """Maps each parameter label of the LV2 to its property name and its
    choice labels to their values, read from the bundle's Turtle file."""
    with open(os.path.join(bundle, "dsp.ttl"), encoding="utf-8") as ttl:
        text = ttl.read()
    found = {}
    for block in re.split(r"\n\s*\n", text):
        head = re.match(r"\s*plug:(p\d+)\s+a lv2:Parameter", block)
        label = re.search(r'rdfs:label "([^"]*)"', block)
        if head and label:
            points = dict((name, float(value)) for name, value in
                          re.findall(r'rdfs:label "([^"]*)" ;\s*rdf:value ([-0-9.eE]+)', block))
            found[label.group(1)] = (head.group(1), points)
    return found


def lv2_uri(bundle):
    with open(os.path.join(bundle, "manifest.ttl"), encoding="utf-8") as ttl:
        found = re.search(r"<([^>]+)>\s+a\s+[^;]*;\s*lv2:binary", ttl.read())
    if found is None:
        sys.exit("%s/manifest.ttl names no plug-in" % bundle)
    return found.group(1)


def settings_argument(properties):
    items = []
    for label, wanted in SETTINGS:
        if label not in properties:
            sys.exit("The LV2 has no parameter named %r" % label)
        name, points = properties[label]
        value = points[wanted] if isinstance(wanted, str) else wanted
        items.append("%s|%s=%.9g" % (label, name, value))
    return ",".join(items)


def unused_display():
    """A display number that no X server has a socket or lock file for."""
    number = 4242
    while (os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number)):
        number += 1
    return number


def prepare_home(home, vst3, lv2):
    """A private HOME with Varn in ~/.vst3, an LV2 folder for LV2_PATH and
    the export preset; returns the environment that points Ardour there."""
    os.makedirs(os.path.join(home, ".vst3"))
    os.symlink(vst3, os.path.join(home, ".vst3", "Varn.vst3"))
    lv2_dir = os.path.join(home, "lv2")
    os.makedirs(lv2_dir)
    os.symlink(lv2, os.path.join(lv2_dir, "Varn.lv2"))
    export_dir = os.path.join(home, ".config", "ardour7", "export")
    os.makedirs(export_dir)
    # The export preset varn_session.lua asks for: 32-bit float WAV at the
    # session's rate, named after the track.
    # The format file is kept as a template whose root element Ardour names.
    with open(os.path.join(HERE, "ardour", "varn-float.format.in"), encoding="utf-8") as template:
        text = template.read().replace("@FORMAT_ELEMENT@", "ExportFormat" + "Spec" + "ification")
    with open(os.path.join(export_dir, "varn-float.format"), "w", encoding="utf-8") as out:
        out.write(text)
    shutil.copy(os.path.join(HERE, "ardour", "varn-check.preset"), export_dir)
    env = dict(os.environ)
    # No X server: with DISPLAY unset the plug-ins' GUI layer falls back to
    # display :0, which may be a server that another process owns and closes
    # while Ardour runs, and Xlib ends a process whose display goes away.
    env["DISPLAY"] = ":%d" % unused_display()
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                "LV2_PATH": lv2_dir, "VST3_PATH": ""})
    return env


def run(command, env, log):
    """Runs an Ardour tool; returns its VARN report lines as dicts."""
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, text=True, timeout=600)
    log.write("$ %s\n%s\n" % (" ".join(command), result.stdout))
    reports = []
    for line in result.stdout.splitlines():
        # Ardour's own messages on stderr can end up in front of a report on the same line.
        at = line.find("VARN ")
        if at >= 0:
            reports.append(dict(item.split("=", 1) for item in line[at + 5:].split()))
        elif "[ERROR]" in line:
            print("  ardour: " + line.strip())
    what = "ardour7-lua " + " ".join(word for word in command[2:]
                                     if word in ("create", "render", "first", "reopened") + FORMATS)
    if result.returncode < 0:
        aborts = [line for line in result.stdout.splitlines()
                  if re.search(r"corrupt|double free|free\(\)|Segmentation|Aborted", line)]
        raise RuntimeError("%s crashed with %s%s" % (what, signal.Signals(-result.returncode).name,
                                                      ": " + aborts[-1] if aborts else ""))
    errors = [r["error"] for r in reports if "error" in r]
    if result.returncode != 0 or errors or not any("done" in r for r in reports):
        raise RuntimeError("%s failed (exit %d): %s" % (what, result.returncode,
                                                       errors or result.stdout[-400:]))
    return reports


def fill_sources(session_dir, format_name):
    """Writes the test signal into the silent files that the session's
    regions play."""
    audio = glob.glob(os.path.join(session_dir, "interchange", "*", "audiofiles"))[0]
    for layout, channels in LAYOUTS:
        stem = "%s-%s-signal" % (layout, format_name)
        names = [stem + ".wav"] if channels == 1 else [stem + "%L.wav", stem + "%R.wav"]
        for channel, name in enumerate(names):
            path = os.path.join(audio, name)
            if not os.path.exists(path):
                raise RuntimeError("Ardour did not write %s" % path)
            write_float_wav(path, [test_signal(channel)])
    shutil.rmtree(os.path.join(session_dir, "peaks"), ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build folder holding bundle/Varn_artefacts (default: build)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder and print its path")
    options = parser.parse_args()

    lua, scanner = find_ardour()
    artefacts = os.path.join(os.path.abspath(options.build), "bundle", "Varn_artefacts", "RelWithDebInfo")
    vst3 = os.path.join(artefacts, "VST3", "Varn.vst3")
    lv2 = os.path.join(artefacts, "LV2", "Varn.lv2")
    for bundle in (vst3, lv2):
        if not os.path.isdir(bundle):
            sys.exit("Missing %s: build the plug-in first (cmake --build build)" % bundle)
    settings = settings_argument(lv2_properties(lv2))

    work = tempfile.mkdtemp(prefix="varn-ardour-")
    failures = []
    began = time.monotonic()
    try:
        env = prepare_home(os.path.join(work, "home"), vst3, lv2)
        name = "varn-check"
        with open(os.path.join(work, "ardour.log"), "w") as log:
            scan_env = dict(env, LD_LIBRARY_PATH=os.path.dirname(scanner))
            scan = subprocess.run([scanner, "-f", os.path.join(env["HOME"], ".vst3", "Varn.vst3")], env=scan_env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
            log.write(scan.stdout)
            cache = re.search(r"Saved VST3 plugin cache to (\S+)", scan.stdout)
            if scan.returncode != 0 or "Found Plugin: Varn" not in scan.stdout or cache is None:
                raise RuntimeError("Ardour's VST3 scanner did not find Varn:\n" + scan.stdout[-400:])
            with open(cache.group(1), encoding="utf-8") as info:
                plugin_ids = {"vst3": re.search(r'<VST3Info uid="([0-9A-F]+)" name="Varn"', info.read()).group(1),
                              "lv2": lv2_uri(lv2)}

            reports, exports, broken = {}, {}, {}
            for format_name in FORMATS:
                # A format that fails (Ardour crashing, say) is reported and
                # the other one is still measured.
                try:
                    session = os.path.join(work, "session-" + format_name)
                    run([lua, SESSION_SCRIPT, "create", session, name, str(SIGNAL_SECONDS), format_name], env, log)
                    fill_sources(session, format_name)
                    for bounce in ("first", "reopened"):
                        folder = os.path.join(work, "export-%s-%s" % (format_name, bounce))
                        reports[format_name, bounce] = run(
                            [lua, SESSION_SCRIPT, "render", session, name, folder, str(EXPORT_SECONDS), format_name,
                             bounce, settings, plugin_ids[format_name]], env, log)
                        exports[format_name, bounce] = folder
                except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
                    broken[format_name] = str(error)
        failures += report(reports, exports, broken)
        if broken:
            print("Ardour's output: %s" % os.path.join(work, "ardour.log"))
            options.keep = True
    except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
        failures.append(str(error))
        print("FAILED: %s" % error)
        print("Ardour's output: %s" % os.path.join(work, "ardour.log"))
        options.keep = True
    finally:
        if options.keep:
            print("Kept: %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("Took %.1f s." % (time.monotonic() - began))
    if failures:
        print("%d check(s) failed." % len(failures))
        return 1
    print("All checks passed.")
    return 0


def exported_file(folder, track):
    found = glob.glob(os.path.join(folder, track, "*.wav"))
    if len(found) != 1:
        raise RuntimeError("expected one export of %s in %s, found %s" % (track, folder, found))
    return found[0]


def report(reports, exports, broken):
    """Prints the measurements; returns the list of failed checks."""
    failures = ["%s: %s" % (format_name, error) for format_name, error in broken.items()]
    described, first_latency = {}, {}
    for (format_name, bounce), lines in reports.items():
        for line in lines:
            if "plugin_in" in line and bounce == "reopened":
                described[line["track"]] = line
            if "latency" in line and bounce == "first":
                first_latency[line["track"]] = line["latency"]
    rendered = {}
    print("Varn in Ardour 7 (headless, Dummy backend, %d Hz); settings: %s" % (
        RATE, ", ".join("%s %s" % (label, value) for label, value in SETTINGS)))
    for format_name in FORMATS:
        if format_name in broken:
            print("%-4s FAILED: %s" % (format_name.upper(), broken[format_name]))
            continue
        for layout, _ in LAYOUTS:
            track = "%s-%s" % (layout, format_name)
            first = read_float_wav(exported_file(exports[format_name, "first"], track))
            again = read_float_wav(exported_file(exports[format_name, "reopened"], track))
            rendered[track] = first
            info = described.get(track, {})
            print("%-4s %-11s Ardour: %s-channel track, strict I/O %s; Varn declares %s in, %s out; its input pins take "
                  "track channels %s, insert %s in -> %s out;\n                 latency %s samples (%s after reopening)" % (
                      format_name.upper(), layout, info.get("track_inputs", "?"),
                      "on" if info.get("strict_io") == "true" else "off",
                      info.get("plugin_in", "?").replace("+", " audio + ").replace("midi", " MIDI"),
                      info.get("plugin_out", "?"), info.get("input_pins", "?").replace(":", ","),
                      info.get("insert_in", "?"), info.get("insert_out", "?"), first_latency.get(track, "?"),
                      info.get("latency", "?")))
            levels = []
            for channel, samples in enumerate(first):
                peak = max(abs(v) for v in samples)
                rms = math.sqrt(sum(v * v for v in samples) / len(samples))
                levels.append(dbfs(peak))
                print("     %s  peak %7.2f dBFS  RMS %7.2f dBFS" % ("LR"[channel] if len(first) == 2 else channel,
                                                                      dbfs(peak), dbfs(rms)))
            both = len(levels) == 2 and all(level > SILENT_DBFS for level in levels)
            same = first == again
            print("     both channels sound: %s   reopened bounce equals the first: %s" % (
                "yes" if both else "NO", "yes" if same else "NO (%s)" % first_difference(first, again)))
            if not both:
                failures.append("%s %s: not both channels sound" % (format_name, layout))
            if not same:
                failures.append("%s %s: reopened bounce differs" % (format_name, layout))
    for layout, _ in LAYOUTS if not broken else ():
        equal = rendered["%s-vst3" % layout] == rendered["%s-lv2" % layout]
        print("%s: VST3 and LV2 bounces %s" % (layout, "identical" if equal else "differ"))
    return failures


def first_difference(a, b):
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        return "%dx%d against %dx%d samples" % (len(a), len(a[0]), len(b), len(b[0]))
    for channel in range(len(a)):
        for n in range(len(a[channel])):
            if a[channel][n] != b[channel][n]:
                return "first at channel %d sample %d" % (channel, n)
    return "equal"


if __name__ == "__main__":
    sys.exit(main())
