# The fixture's own ladder: low, then mid and side side by side, then high.
import os

FLOORS = [
    {"low": ""},
    {"mid": "", "side": ""},
    {"high": "cairo gl"},
]
FREE = ["tests"]
JUCE_FROM = "high"
JUCE_DIRS = [os.path.join(os.path.dirname(__file__), "fakejuce")]
TARGET_UNITS = {}
GENERATED = {"FixtureGenerated.h": "high"}
