/*
 * Applies smoothed values to blocks, times their ramps and spreads one filter design over a bank.
 * The gain and blend helpers read the block a smoother has already computed, so its process call
 * must come first. rampOver rewrites the smoother's range and step, which replaces the limits set
 * before.
 */
#include "product/tube/TubeSignal.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace QVL0047AnalogTube
{

void applyGain(QVLEasingFloat<double> const& g, double* x, uint32_t n) noexcept
{
    if (g.isEasing())
        vQVL_currentSIMD->vMul(g.block.data(), x, n);
    else if (g.output != 1.0)
        vQVL_currentSIMD->vsMul(x, g.output, x, n);
}

void blendWithDry(QVLEasingFloat<double> const& w, double const* dry, double* x, uint32_t n) noexcept
{
    if (w.isEasing())
    {
        vQVL_currentSIMD->vCrossfade(x, dry, w.block.data(), x, n);
        return;
    }
    // Settled at 0.25, the result is a quarter of x and three quarters of dry.
    double const v = w.output;
    if (v == 0.0)
        std::memmove(x, dry, n * sizeof(double));
    else if (v != 1.0)
        vQVL_currentSIMD->vsMulsMulAdd(x, v, dry, 1.0 - v, x, n);
}

void blendTowardsDry(QVLEasingFloat<double> const& w, double const* dry, double* x, uint32_t n) noexcept
{
    if (w.isEasing())
    {
        // The inputs are swapped against blendWithDry, so a weight of 1 means all dry here.
        vQVL_currentSIMD->vCrossfade(dry, x, w.block.data(), x, n);
        return;
    }
    double const v = w.output;
    if (v == 1.0)
        std::memmove(x, dry, n * sizeof(double));
    else if (v != 0.0)
        vQVL_currentSIMD->vsMulsMulAdd(dry, v, x, 1.0 - v, x, n);
}

double remainingRampMs(QVLEasingFloat<double> const& e) noexcept
{
    if (!e.ramping || e.rampPosition >= e.rampLength)
        return 0.0;
    return static_cast<double>(e.rampLength - e.rampPosition) * 1000.0 / e.sampleRate;
}

void rampOver(QVLEasingFloat<double>& e, double target, double durationMs) noexcept
{
    double const distance = std::abs(target - e.current);
    // Going on with no distance would set both range and step to 0.
    if (distance == 0.0)
    {
        e.setTarget(target, 0.25); // stops a ramp that is still under way
        return;
    }
    e.setRange(distance);
    // A distance of 0.5 in 100 ms at 48 kHz gives about 0.000104 per sample, over 4800 samples.
    e.setMaxStep(durationMs > 0.0 ? distance * 1000.0 / durationMs / e.sampleRate
                                  : std::numeric_limits<double>::infinity());
    e.setTarget(target, 0.25);
}

void designEveryChannel(QVLBiquadM<double>& bank, QVLFilterSpec const* filters, std::size_t count) noexcept
{
    if (bank.channels.empty())
        return;
    auto& first = *bank.channels[0];
    first.setFilterSpecs(filters, count);
    for (std::size_t c = 1; c < bank.channels.size(); ++c)
    {
        // Old sections go first, so the channel ends up with those of channel 0 alone.
        bank.channels[c]->clearFilters();
        bank.channels[c]->copyFiltersFrom(first);
    }
}

} // namespace QVL0047AnalogTube
