/*
 * Supplies one inline function returning 2 under JUCE's core header path.
 */
#pragma once
inline int fixtureJuce() { return 2; }
