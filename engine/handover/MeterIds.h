#pragma once

#include <cstdint>

/**
    The meter streams the product's DSP posts and its panel consumes, by the id
    they travel under in MeterMessaging (each below the transport's id count).
    Both sides and the transport take the numbers from here.
*/
namespace MeterIds
{

/** The input block, input channels. */
inline constexpr std::uint32_t inputLevel = 0;
/** The output block, output channels. */
inline constexpr std::uint32_t outputLevel = 1;
/** The opto stage's gain per sample. */
inline constexpr std::uint32_t optoGainReduction = 2;
/** What the VU meter shows: drive, gain reduction or output, by "VU Meter Mode". */
inline constexpr std::uint32_t vuSource = 4;
/** The output block analysed by the filter section's spectrum. */
inline constexpr std::uint32_t filterSpectrum = 6;
/** {calibration level, block length in samples}: MeterMessaging::postDataArray posts under it. */
inline constexpr std::uint32_t calibration = 8;
/** The output block analysed by the emphasis section's spectrum. */
inline constexpr std::uint32_t emphasisSpectrum = 10;

} // namespace MeterIds
