# The fixture's own ladder: low, then mid and side side by side, then high, then top.
import os

FLOORS = [
    {"low": ""},
    {"mid": "", "side": ""},
    {"high": "cairo gl"},
    {"top": ""},
]
# top stands for a toolkit that knows nothing of the floors between it and low.
USES_ONLY = {"top": ["low"]}
FREE = ["tests"]
JUCE_FROM = "high"
JUCE_DIRS = [os.path.join(os.path.dirname(__file__), "fakejuce")]
TARGET_UNITS = {}
GENERATED = {"FixtureGenerated.h": "high"}
