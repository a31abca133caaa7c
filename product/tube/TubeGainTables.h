#pragma once

#include <array>
#include <cstdint>

// Level-dependent gain curves of the tube voicings, constant tables read from
// any thread. Point j holds the gain in dB for an envelope level of
// j - 48.282006430392414 dB, so the levels the stage feeds in (-48 dB to
// +6 dB) land between positions 0.282 and 54.282.

inline constexpr uint32_t kTubeGainTableLength = 56;
/** The points a lookup interpolates between. */
inline constexpr uint32_t kTubeGainTableUsedPoints = 55;
/** Table position of a level in dB: level + kTubeGainTableOffset. */
inline constexpr double kTubeGainTableOffset = 48.282006430392414;

extern const std::array<std::array<double, kTubeGainTableLength>, 9> tubeGainTables;
