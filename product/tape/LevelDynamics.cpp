/*
 * Computes a gain per sample and channel from the level of the incoming signal and multiplies the
 * signal by it. The gain buffer is rewritten in place along the way: computeTargetGains() leaves
 * dB targets, smoothGains() turns them into a smoothed linear gain, and applyGains() filters and
 * blends that. Each step relies on the one before it in the same block, so their order in
 * process() is fixed.
 */
#include "product/tape/LevelDynamics.h"

#include "dsp/filters/QVLFilterType.h"
#include "product/tape/TapeFilterBanks.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTape
{

namespace
{

constexpr double kDetectorHz = 160.0;
constexpr double kGainFilterHz = 1000.0;
constexpr double kDepthRate = 13.333333333333334; // one full range in 75 ms
constexpr double kWalkRate = 100.0;
// Corresponds to −120 dB and keeps the logarithm finite on silence.
constexpr double kLevelFloor = 1.0000000000000012e-6;
using QVLMath::kDecibelsPerNeper;
using QVLMath::kNepersPerDecibel;
constexpr double kCeilingDb = -12.0;
constexpr double kDeepestCutDb = -15.0;
constexpr double kLnTwoPercent = 3.912023005428145; // −ln 0.02: a time constant covers 98 % of a step

/** The threshold base of the curve, its threshold and expansion slope. */
struct CurveShape
{
    double threshold;
    double slope;
};

// L = 0 gives threshold −40 and slope 1.2, L = 1 gives −25 and 2.2. The knee divides by the
// distance to the ceiling, so L must stay below 28 / 15, where the threshold reaches −12 dB.
CurveShape shapeFor(double L) noexcept
{
    return {15.0 * L - 40.0, L * L * L + 1.2};
}

/** Position 0..1 inside the knee from the threshold up to the ceiling. */
double kneePosition(double level, CurveShape shape) noexcept
{
    return std::clamp((level - shape.threshold) / (kCeilingDb - shape.threshold), 0.0, 1.0);
}

double curveLevel(double level, CurveShape shape) noexcept
{
    double const T = shape.threshold;
    if (level < T)
        return T + shape.slope * (level - T);
    if (level >= kCeilingDb)
        return kCeilingDb;
    // Cubic from slope a at T to slope 0 at the ceiling.
    double const g = (level - T) / (kCeilingDb - T);
    // With slope a the factors come to (a − 2)g³ + (3 − 2a)g² + a·g, which is 0 at g = 0 and 1 at
    // g = 1. For L = 0 a level of −26 dB has g = 0.5, the cubic gives 0.65, and the result is 0.65
    // · 28 − 40 = −21.8 dB.
    double const bc = 1.0 - 2.0 * shape.slope;
    double const bd = (1.0 - bc) * 0.5;
    double const be = (-3.0 - bc) * 0.5;
    return ((be * g + (bc + 2.0)) * g + bd) * g * (kCeilingDb - T) + T;
}

void designFilter(QVLBiquadM<double>& bank, QVLFilterSpec const& spec) noexcept
{
    designAllChannels(bank, &spec, 1);
}

} // namespace

LevelDynamics::LevelDynamics(double rate, uint32_t blockSize, uint32_t numChannels)
    : sampleRate(rate),
      random(std::make_unique<QVLRandom>(5489u)),
      walkStep(kWalkRate / rate),
      gain(numChannels, blockSize),
      knee(numChannels, blockSize),
      gainState(numChannels, 0.0),
      detector(numChannels, blockSize),
      registry(std::make_shared<QVLResetter>()),
      detectorFilter(QVLAudioConfigM{blockSize, rate, registry, numChannels}, 1, false),
      gainFilter(QVLAudioConfigM{blockSize, rate, registry, numChannels}, 1, false),
      depth(QVLAudioConfig{blockSize, rate, registry})
{
    designFilter(detectorFilter, QVLFilterSpec{kDetectorHz, 0.0, 0.0, 1.0, QVLFilterTypes::hpButterworth, false});
    designFilter(gainFilter, QVLFilterSpec{kGainFilterHz, 0.0, 0.0, 2.0, QVLFilterTypes::lpButterworth, false});
    depth.setClamps(0.0, 1.0);
    depth.setRange(1.0);
    depth.setMaxStep(kDepthRate / rate);
    depth.jumpTo(0.0);
}

double LevelDynamics::staticCurve(double level, double L) noexcept
{
    return curveLevel(level, shapeFor(L));
}

double LevelDynamics::makeup(double L) noexcept
{
    // For L = 1.5 the curve takes −20 dB down to −28.9375, so the make-up is 8.9375 dB. For L = 0
    // it raises −20 dB, and the clamp returns 0.
    return std::clamp(-20.0 - staticCurve(-20.0, L), 0.0, 12.0);
}

void LevelDynamics::reseed(uint32_t seed) noexcept
{
    random->seed(seed);
    walkPosition = 0.0;
}

void LevelDynamics::resetFilters() noexcept
{
    detectorFilter.reset();
    gainFilter.reset();
}

void LevelDynamics::process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    depth.process(n);
    if (depth.output == 0.0 && !depth.isEasing())
    {
        // The filters are cleared once on going idle, so the next active block does not start from
        // stale filter state.
        if (active)
        {
            resetFilters();
            active = false;
        }
        return;
    }
    active = true;
    uint32_t const channels = std::min(buffer.numChannels, gain.numChannels);
    detectLevels(buffer, n);
    computeTargetGains(channels, n);
    smoothGains(channels, n);
    applyGains(buffer, n);
}

void LevelDynamics::detectLevels(QVLAudioBuffer<double> const& buffer, uint32_t n) noexcept
{
    // Works on a copy, because the high-pass and the logarithm must not reach the signal.
    detector.copyFrom(buffer, n);
    for (uint32_t c = 0; c < detector.numChannels; ++c)
    {
        double* d = detector.channels[c];
        detectorFilter.channels[c]->process(d, n);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = std::log(std::max(std::fabs(d[i]), kLevelFloor)) * kDecibelsPerNeper;
    }
}

void LevelDynamics::computeTargetGains(uint32_t numChannels, uint32_t n) noexcept
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // One draw per sample serves every channel, so they share the same wandering threshold. At
        // 48 kHz the walk moves by at most about 0.0021 per sample.
        double const u = random->uniform(-walkStep, walkStep);
        walkPosition = std::min(std::max(walkPosition + u, walkLow), walkHigh);
        double const L = std::clamp(walkPosition * span, 0.0, 1.0) + base;
        CurveShape const shape = shapeFor(L);
        double const halfMakeup = 0.5 * makeup(L);
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            double const level = detector.channels[c][i];
            // The limit applies to the curve's gain before make-up. With L = 0 a level of −60 dB
            // becomes −64, a gain of −4 dB; −120 dB would give −16 and is held at −15.
            gain.channels[c][i] = std::max(curveLevel(level, shape) - level, kDeepestCutDb) + halfMakeup;
            knee.channels[c][i] = kneePosition(level, shape);
        }
    }
}

void LevelDynamics::smoothGains(uint32_t numChannels, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* g = gain.channels[c];
        double const* k = knee.channels[c];
        double s = gainState[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            double const t = std::exp(g[i] * kNepersPerDecibel);
            // Rising gain takes 1 ms below the threshold and up to 50 ms at the ceiling; falling
            // gain takes 15 ms down to 4 ms. Loud passages are thus cut quickly and released
            // slowly.
            double const tau = s < t ? 0.049 * k[i] + 0.001 : 0.015 - 0.011 * k[i];
            double const coefficient = std::exp(-kLnTwoPercent / (tau * sampleRate));
            s = t + (s - t) * coefficient;
            g[i] = s;
        }
        gainState[c] = s;
    }
}

void LevelDynamics::applyGains(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    bool const moving = depth.isEasing();
    double const settled = depth.output;
    uint32_t const channels = std::min(buffer.numChannels, gain.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* g = gain.channels[c];
        // Filtering and scaling act on the deviation from unity. A freshly cleared filter then
        // starts at gain 1, and depth 0.5 turns a steady gain of 0.5 into 0.75.
        vQVL_currentSIMD->vsAdd(g, -1.0, g, n);
        gainFilter.channels[c]->process(g, n);
        if (moving)
            vQVL_currentSIMD->vMul(depth.block.data(), g, n);
        else if (settled != 1.0)
            vQVL_currentSIMD->vsMul(g, settled, g, n);
        vQVL_currentSIMD->vsAdd(g, 1.0, g, n);
        vQVL_currentSIMD->vMul(g, buffer.channels[c], n);
    }
}

} // namespace QVL0047AnalogTape
