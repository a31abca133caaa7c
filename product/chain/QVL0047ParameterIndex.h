/*
 * Fixes at compile time the number that stands for each named parameter, so that all code
 * including it agrees on the numbering. The values are written out rather than counted up, which
 * lets the sequence skip numbers, and count closes the range. Two names given the same value would
 * still compile, so uniqueness has to be kept by hand.
 */
#pragma once

#include <cstdint>

/** Indices of the product parameters that the product DSP and the visual panel read (any thread). */
namespace QVL0047ParameterIndex
{

inline constexpr uint32_t masterOn = 0;
inline constexpr uint32_t drive = 1;
inline constexpr uint32_t tubeAmount = 2;
inline constexpr uint32_t tubeMode = 3;
inline constexpr uint32_t tubeBias = 4;
inline constexpr uint32_t tubeNoise = 5;
inline constexpr uint32_t tubeTapeOrder = 6;
inline constexpr uint32_t tapeAmount = 7;
inline constexpr uint32_t tapeMode = 8;
inline constexpr uint32_t tapeBias = 9;
inline constexpr uint32_t tapeNoise = 10;
inline constexpr uint32_t outputGain = 11;
inline constexpr uint32_t optoMode = 12;
inline constexpr uint32_t optoAmount = 13;
inline constexpr uint32_t optoPosition = 14;
inline constexpr uint32_t masterMix = 15;
inline constexpr uint32_t tubeOn = 16;
inline constexpr uint32_t tapeOn = 17;
inline constexpr uint32_t optoOn = 18;
inline constexpr uint32_t filterOn = 19;
inline constexpr uint32_t emphasisOn = 20;
inline constexpr uint32_t vuMeterMode = 21;
inline constexpr uint32_t filterPosition = 22;
inline constexpr uint32_t filterTilt = 23;
inline constexpr uint32_t filterFreqLow = 24;
inline constexpr uint32_t filterResonanceLow = 25;
inline constexpr uint32_t filterSlopeLow = 26;
inline constexpr uint32_t filterFreqHigh = 27;
inline constexpr uint32_t filterResonanceHigh = 28;
inline constexpr uint32_t filterSlopeHigh = 29;
inline constexpr uint32_t filterScale = 30;
inline constexpr uint32_t filterTrim = 31;
inline constexpr uint32_t calibrationTrim = 32;
// From here to emphasisTrim the order repeats that of filterTilt to filterTrim, each index 10
// higher: filterSlopeLow is 26 and emphasisSlopeLow is 36.
inline constexpr uint32_t emphasisTilt = 33;
inline constexpr uint32_t emphasisFreqLow = 34;
inline constexpr uint32_t emphasisResonanceLow = 35;
inline constexpr uint32_t emphasisSlopeLow = 36;
inline constexpr uint32_t emphasisFreqHigh = 37;
inline constexpr uint32_t emphasisResonanceHigh = 38;
inline constexpr uint32_t emphasisSlopeHigh = 39;
inline constexpr uint32_t emphasisScale = 40;
inline constexpr uint32_t emphasisTrim = 41;
inline constexpr uint32_t advPage = 42;
inline constexpr uint32_t hqMode = 43;
// The numbering jumps from 43 to 46; 44 and 45 have no name here.
inline constexpr uint32_t outputGainPosition = 46;
inline constexpr uint32_t acPowerFrequency = 47;

// One past the highest index, not the number of names: an array of this size has room for index
// 47.
inline constexpr uint32_t count = 48;

} // namespace QVL0047ParameterIndex
