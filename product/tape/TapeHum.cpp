// The mains hum of the tape's noise block (TapeNoise::TapeHum).

#include "product/tape/TapeNoise.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "platform/vdsp/vdsp.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QVL0047AnalogTape
{

namespace
{

using QVLMath::kNepersPerDecibel;
// 1000 / 60 ms, the length of one 60 Hz cycle.
constexpr double kSixtyHzPeriodMs = 16.666666666666668;

// One 60 Hz period in whole samples, plus a closing entry that repeats the first so interpolation
// can run up to the period's end. At 48000 Hz: 800 + 1 = 801; at 44100 Hz: 735 + 1 = 736.
uint32_t humTableLength(double sampleRate)
{
    return static_cast<uint32_t>(std::lround(kSixtyHzPeriodMs * sampleRate * 0.001)) + 1;
}

} // namespace

TapeNoise::TapeHum::TapeHum(QVLAudioConfig const& config)
    : QVLAudioBase(config),
      tableLength(humTableLength(config.sampleRate)),
      incrementSmoother(QVLAudioConfig{config.blockSize, config.sampleRate, makeChildren()}),
      table(tableLength, true),
      ramp(tableLength, true),
      positions(std::max(config.blockSize, tableLength), true)
{
    // Divided by tableLength - 1, so the last ramp entry is a full 2π and every whole harmonic
    // closes on its starting value.
    double const step = 2.0 * std::numbers::pi / static_cast<double>(tableLength - 1);
    for (uint32_t i = 0; i < tableLength; ++i)
        ramp[i] = static_cast<double>(i) * step;
}

void TapeNoise::TapeHum::reset() noexcept
{
    phase = 0.0;
    QVLAudioBase::reset();
}

// Table entries to advance per sample. At 48000 Hz, 60 Hz gives 800 · 60 / 48000 = 1, and 50 Hz
// gives 0.8333, so one table serves either mains frequency.
double TapeNoise::TapeHum::incrementFor(double hz) const noexcept
{
    return static_cast<double>(tableLength - 1) * hz / sampleRate;
}

void TapeNoise::TapeHum::buildTable(QVLTapeModeModel const& model) noexcept
{
    // Cleared first because the harmonics below accumulate into the table.
    vQVL_vClr(table.data(), tableLength);
    for (auto const& h : model.humHarmonics)
    {
        double const amplitude = std::exp(h.levelDb * kNepersPerDecibel);
        for (uint32_t i = 0; i < tableLength; ++i)
            table[i] += amplitude * std::sin(static_cast<double>(h.harmonic) * ramp[i]);
    }
}

// Returns the positions buffer, which the next call overwrites. n must be at least 1, since the
// last position is read to carry the phase on.
double const* TapeNoise::TapeHum::render(uint32_t n) noexcept
{
    double* p = positions.data();
    double const present = incrementSmoother.output;
    if (incrementSmoother.isEasing())
    {
        double const* increments = incrementSmoother.block.data();
        // The step into sample 0 was already added at the end of the previous block, so
        // increments[0] goes unused here.
        p[0] = phase;
        for (uint32_t i = 1; i < n; ++i)
            p[i] = p[i - 1] + increments[i];
    }
    else
        for (uint32_t i = 0; i < n; ++i)
            p[i] = phase + static_cast<double>(i) * present;

    // Wrap into one period. A product that rounds up to the period's end
    // would make the interpolation read past the table: keep it below.
    double const period = static_cast<double>(tableLength - 1);
    double const highest = std::nextafter(period, 0.0);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Keeps the fraction of a turn: with a period of 800, position 1000 is 1.25 turns and
        // becomes 200.
        double const turns = p[i] / period;
        p[i] = std::min((turns - std::floor(turns)) * period, highest);
    }
    // Must come before the lookup, which replaces the positions in p with samples. Starting from a
    // wrapped position also keeps the phase from growing over long runs.
    phase = p[n - 1] + present;

    vdsp::vlintD(table.data(), p, 1, p, 1, n, tableLength);
    return p;
}

} // namespace QVL0047AnalogTape
