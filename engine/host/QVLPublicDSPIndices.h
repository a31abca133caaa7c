#pragma once

#include <cstdint>

/** The parameters the DSP host acts on itself, by index, and the ramp of its own gains. */
namespace qvlpublicdsp
{

inline constexpr uint32_t masterOnOff = 0;
inline constexpr uint32_t hqMode = 43;
inline constexpr uint32_t preprocessInputGain = 44;
inline constexpr uint32_t postprocessOutputGain = 45;
/** Seconds over which the host's own gains and the HQ swap's fade move. */
inline constexpr float rampTime = 0.25f;

} // namespace qvlpublicdsp
