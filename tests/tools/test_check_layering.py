#!/usr/bin/python3
"""Runs tools/check_layering.py on a small tree built for real (layering_fixture/).

The fixture has its own ladder (ladder.py): low, then mid beside side, then
high, then top, which may use only low. Each probe is an edge of one kind, the wrong way (from a floor that may
not use what it reaches) or the right way; the checker must refuse exactly the
wrong ones, each on a line that names the probe.
"""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXTURE = HERE / "layering_fixture"
CHECKER = HERE.parent.parent / "tools" / "check_layering.py"

REFUSED, ACCEPTED = True, False

# Probe: the text of the output line that would refuse it, and whether it must.
PROBES = {
    "angle brackets up": ("low/AngleUp.cpp:", REFUSED),
    "angle brackets down": ("high/AngleDown.cpp:", ACCEPTED),
    "dot-dot path up": ("low/DotDotUp.cpp:", REFUSED),
    "dot-dot path down": ("high/DotDotDown.cpp:", ACCEPTED),
    "macro include up": ("low/MacroUp.cpp:", REFUSED),
    "macro include down": ("high/MacroDown.cpp:", ACCEPTED),
    ".inl on its own up": ("low/InlUp.inl:", REFUSED),
    ".inl on its own down": ("high/InlDown.inl:", ACCEPTED),
    ".ipp through a source up": ("low/IppUp.ipp:", REFUSED),
    ".ipp through a source down": ("high/IppDown.ipp:", ACCEPTED),
    "fragment only its includer resolves, up": ("low/FragmentUp.inc:", REFUSED),
    "fragment only its includer resolves, down": ("high/FragmentDown.inc:", ACCEPTED),
    "quoted juce_ below JUCE's floor": ("low/JuceQuoted.cpp:", REFUSED),
    "quoted juce_ on JUCE's floor": ("high/JuceQuoted.cpp:", ACCEPTED),
    "JuceHeader below JUCE's floor": ("low/JuceHeaderUse.cpp:", REFUSED),
    "JuceHeader on JUCE's floor": ("high/JuceHeaderUse.cpp:", ACCEPTED),
    "cairo.h off the list": ("low/CairoUse.cpp:", REFUSED),
    "cairo.h on the list": ("high/CairoUse.cpp:", ACCEPTED),
    "GL/gl.h off the list": ("low/GlUse.cpp:", REFUSED),
    "GL/gl.h on the list": ("high/GlUse.cpp:", ACCEPTED),
    "generated header of a higher unit": ("low/GeneratedUse.cpp:", REFUSED),
    "generated header of a lower unit": ("high/GeneratedUse.cpp:", ACCEPTED),
    "generated header nobody owns": ("high/UnownedGenerated.cpp:", REFUSED),
    "side by side": ("mid/SideUse.cpp:", REFUSED),
    "beside, from above": ("high/SideUse.cpp:", ACCEPTED),
    "file in an unlisted folder": ("stray/Stray.h:", REFUSED),
    "include of an unlisted folder": ("mid/StrayUse.cpp:", REFUSED),
    "include of a listed unit's subfolder": ("mid/DeepUse.cpp:", ACCEPTED),
    "lower floor a narrow unit leaves out": ("top/LeftOutUse.cpp:", REFUSED),
    "lower floor a narrow unit keeps": ("top/KeptUse.cpp:", ACCEPTED),
    "link up": ("target link_up_direct ", REFUSED),
    "link down": ("target link_down_direct ", ACCEPTED),
    "link up through a variable": ("target link_up_variable ", REFUSED),
    "link down through a variable": ("target link_down_variable ", ACCEPTED),
    "link up through a generator expression": ("target link_up_genex ", REFUSED),
    "link down through a generator expression": ("target link_down_genex ", ACCEPTED),
    "link to juce:: below JUCE's floor": ("target link_juce_low ", REFUSED),
    "link to juce:: on JUCE's floor": ("target link_juce_high ", ACCEPTED),
    "link to a library off the list": ("target link_cairo_low ", REFUSED),
    "link to a library on the list": ("target link_cairo_high ", ACCEPTED),
    "link to the tests": ("target link_tests_low ", REFUSED),
    "link from the tests": ("target link_from_tests ", ACCEPTED),
    "declared low, defined high": ("CallsRaised.cpp.o:", REFUSED),
    "declared low, defined low, called high": ("CallsDown.cpp.o:", ACCEPTED),
}


class LayeringChecker(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        build = Path(cls.scratch.name) / "build"
        quiet = {"check": True, "stdout": subprocess.DEVNULL}
        subprocess.run(["cmake", "-S", FIXTURE, "-B", build, "-G", "Ninja"], **quiet)
        subprocess.run(["cmake", "--build", build], **quiet)
        run = subprocess.run([sys.executable, CHECKER, "--build", build, "--table", FIXTURE / "ladder.py", FIXTURE],
                             capture_output=True, text=True)
        cls.returncode, cls.lines = run.returncode, run.stdout.splitlines()
        cls.stderr = run.stderr

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_each_probe_gets_its_verdict(self):
        for probe, (text, refused) in PROBES.items():
            with self.subTest(probe):
                hits = [line for line in self.lines if line.startswith(text) or f"/{text}" in line]
                self.assertEqual(bool(hits), refused, hits or self.lines)

    def test_a_refused_edge_fails_the_run(self):
        self.assertEqual(self.returncode, 1, self.stderr)


if __name__ == "__main__":
    unittest.main()
