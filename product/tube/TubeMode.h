#pragma once

#include <cstdint>

namespace QVL0047AnalogTube
{

/**
    The nine voicings of the tube stage (any thread). 0 to 7 run the shared
    line- and power-amp model, 8 the preamp model. The "Tube Mode" choice
    lists the two EL34 voicings in the other order, see tubeModeFromChoice.
*/
enum class TubeMode : uint32_t
{
    line5751Lo = 0,
    line5751Med = 1,
    line5751Hi = 2,
    power6L6Lo = 3,
    power6L6Med = 4,
    power6L6Hi = 5,
    powerEL34Hi = 6,
    powerEL34Lo = 7,
    preamp12AX7 = 8,
};

inline constexpr uint32_t kNumTubeModes = 9;

/** The voicing of a "Tube Mode" choice; the reserved choices and anything unknown give voicing 0. */
constexpr TubeMode tubeModeFromChoice(int choice) noexcept
{
    constexpr uint32_t modes[8] = {1, 2, 3, 4, 5, 7, 6, 8};
    if (choice >= 1 && choice <= 8)
        return static_cast<TubeMode>(modes[choice - 1]);
    return TubeMode::line5751Lo;
}

} // namespace QVL0047AnalogTube
