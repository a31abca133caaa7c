#include "product/tape/ResponseMapper.h"

#include "platform/vdsp/vdsp.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTape
{

namespace
{

/** The first index at or after `from` whose value is at least u; `count` when none is. */
uint32_t firstAtLeast(double const* values, uint32_t count, uint32_t from, double u) noexcept
{
    return static_cast<uint32_t>(std::lower_bound(values + from, values + count, u) - values);
}

} // namespace

ResponseMapper::ResponseMapper(uint32_t sourcePoints, uint32_t targetPoints, double sampleRate)
    : sourceGrid(FrequencyGrid::shared(sourcePoints, kDesignRate)),
      targetGrid(FrequencyGrid::shared(targetPoints, sampleRate)),
      source(*sourceGrid),
      target(*targetGrid),
      enabled(targetPoints > 1),
      positions(targetPoints, true)
{
    // The top third of an octave of the stored responses' grid sets the slope
    // that carries the response beyond 48 kHz.
    double const topThird = std::log2(kDesignRate * 0.5) - 1.0 / 3.0;
    uint32_t const start = firstAtLeast(source.log2Frequencies.data(), sourcePoints, 0, topThird);
    slopeStart = std::min(start, sourcePoints >= 2 ? sourcePoints - 2 : 0u);
}

void ResponseMapper::computePositions(double factor) noexcept
{
    double const L = std::log2(factor);
    double const* s = source.log2Frequencies.data();
    double const* t = target.log2Frequencies.data();
    uint32_t const last = source.pointCount - 1;
    uint32_t const N = target.pointCount;

    insideCount = N;
    for (uint32_t j = 0; j < N; ++j)
        if (t[j] - L >= s[last])
        {
            insideCount = j;
            break;
        }
    extrapolate = insideCount < N;

    // A position of `last` itself would make the interpolation read one point
    // past the table; the point just below it gives the same value.
    double const highest = std::nextafter(static_cast<double>(last), 0.0);
    uint32_t p = 0;
    for (uint32_t i = 0; i < insideCount; ++i)
    {
        double const u = t[i] - L;
        p = firstAtLeast(s, source.pointCount, p, u);
        double position = 0.0;
        if (p == 1)
        {
            double const* f = source.frequencies.data();
            position = std::clamp((target.frequencies[i] / factor - f[0]) / (f[1] - f[0]), 0.0, 1.0);
        }
        else if (p >= 2)
            position = static_cast<double>(p - 1) + std::clamp((u - s[p - 1]) / (s[p] - s[p - 1]), 0.0, 1.0);
        positions[i] = std::min(position, highest);
    }

    lastFactor = factor;
    lastLog2Factor = L;
    cacheValid = true;
}

double ResponseMapper::topSlope(double const* values) const noexcept
{
    uint32_t const last = source.pointCount - 1;
    if (slopeStart >= last)
        return 0.0;
    double const* s = source.log2Frequencies.data();
    double sum = 0.0;
    for (uint32_t k = slopeStart; k < last; ++k)
        sum += (values[k + 1] - values[k]) / (s[k + 1] - s[k]);
    return sum / static_cast<double>(last - slopeStart);
}

void ResponseMapper::map(double const* values, double* output, double factor) noexcept
{
    if (!enabled)
        return;
    if (!cacheValid || factor != lastFactor)
        computePositions(factor);

    double const slope = topSlope(values);
    vdsp::vlintD(values, positions.data(), 1, output, 1, insideCount, source.pointCount);
    if (!extrapolate)
        return;

    uint32_t const last = source.pointCount - 1;
    double const top = source.log2Frequencies[last];
    for (uint32_t i = insideCount; i < target.pointCount; ++i)
        output[i] = (target.log2Frequencies[i] - lastLog2Factor - top) * slope + values[last];
}

} // namespace QVL0047AnalogTape
