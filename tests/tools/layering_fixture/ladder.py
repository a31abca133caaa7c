# The fixture's own ladder: low, then mid and side side by side, then high;
# side lists JUCE although it lies below JUCE's floor.
import os

FLOORS = [
    {"low": ""},
    {"mid": "", "side": "juce"},
    {"high": "cairo gl"},
]
FREE = ["tests"]
JUCE_FROM = "high"
JUCE_DIRS = [os.path.join(os.path.dirname(__file__), "fakejuce")]
TARGET_UNITS = {}
GENERATED = {"FixtureGenerated.h": "high"}
