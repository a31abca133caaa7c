/*
 * Filters the offered sizes down to those whose width fits the limits, then picks the neighbours
 * of the one closest to the current size.
 */
#include "ui/presets/WindowScaleChoices.h"

#include <array>
#include <cstddef>
#include <cstdlib>

WindowSizeChoice windowScaleChoices(int currentPercent, unsigned minimumWidth, unsigned maximumWidth,
                                    unsigned baseWidth) noexcept
{
    static constexpr std::array<int, 5> offered{ 80, 100, 120, 140, 200 };
    // Entry i must be offered[i] / 100, because the loop tests the width with one table and stores
    // from the other.
    static constexpr std::array<float, 5> factors{ 0.8f, 1.0f, 1.2f, 1.4f, 2.0f };

    std::array<int, 5> permitted{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < offered.size(); ++i)
    {
        float const width = factors[i] * static_cast<float>(baseWidth);
        if (static_cast<float>(minimumWidth) <= width && width <= static_cast<float>(maximumWidth))
            permitted[count++] = offered[i];
    }
    if (count == 0)
        return {};

    // In 64 bits, so that no current percentage overflows the distance.
    auto const distance = [currentPercent](int percent) {
        return std::llabs(static_cast<long long>(percent) - currentPercent);
    };
    std::size_t closest = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (distance(permitted[i]) < distance(permitted[closest]))
            closest = i;

    // With a base of 1000, limits 900 to 1500 and 110 % now, 100, 120 and 140 are permitted. 100
    // and 120 tie, so 100 is closest: smaller stays 100 and larger is 120.
    WindowSizeChoice choice;
    choice.canGrow = permitted[count - 1] > currentPercent;
    choice.canShrink = permitted[0] < currentPercent;
    choice.smaller = static_cast<float>(permitted[closest == 0 ? 0 : closest - 1]);
    choice.larger = static_cast<float>(permitted[closest + 1 < count ? closest + 1 : closest]);
    return choice;
}
