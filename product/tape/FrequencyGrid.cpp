/*
 * Fills a grid with evenly spaced frequencies and their logarithms, and keeps one instance per
 * pair of point count and rate.
 */
#include "product/tape/FrequencyGrid.h"

#include "dsp/core/QVLSharedTable.h"

#include <cmath>
#include <utility>

namespace QVL0047AnalogTape
{

FrequencyGrid::FrequencyGrid(uint32_t count, double rate)
    : pointCount(count), log2Frequencies(count, true), frequencies(count, true)
{
    // Five points at 48000 Hz give 0, 6000, 12000, 18000 and 24000. The fallback avoids 0 / 0 for
    // a single point.
    double const last = count > 1 ? static_cast<double>(count - 1) : 1.0;
    for (uint32_t i = 0; i < count; ++i)
    {
        frequencies[i] = static_cast<double>(i) * (rate * 0.5) / last;
        log2Frequencies[i] = std::log2(frequencies[i]);
    }
}

std::shared_ptr<FrequencyGrid const> FrequencyGrid::shared(uint32_t pointCount, double rate)
{
    return sharedTable<FrequencyGrid>(std::pair{pointCount, rate}, [&] {
        return std::shared_ptr<FrequencyGrid const>(std::make_shared<FrequencyGrid>(pointCount, rate));
    });
}

} // namespace QVL0047AnalogTape
