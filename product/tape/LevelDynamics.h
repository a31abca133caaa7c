#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/noise/QVLRandom.h"
#include "dsp/core/QVLResetter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QVL0047AnalogTape
{

/**
    Level-dependent expander and limiter whose threshold wanders at random, so
    that worn cassette machines get unsteady levels (audio thread; built with
    the tape).

    Below the threshold T = 15·L − 40 dB the level is expanded with slope
    a = L³ + 1.2; a cubic knee leads to a ceiling of −12 dB; half of the curve's
    make-up at −20 dB is added back. L is `base` plus the walk's share of
    `span`. The smoothed gain is blended in by `depth`; at depth 0 the block
    costs nothing.

    Its filters and easing live in a registry of their own: the tape's reset
    leaves them alone, and the owner resets the filters with resetFilters().
    The smoothed gain carries over every reset.
*/
class LevelDynamics
{
public:
    /** Throws std::bad_alloc. */
    LevelDynamics(double sampleRate, uint32_t blockSize, uint32_t numChannels);

    /** Applies the dynamics to n ≤ blockSize samples of every channel in place. */
    void process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;

    /** Restarts the walk from seed at position 0. */
    void reseed(uint32_t seed) noexcept;
    /** Clears the detector and gain filters' state. */
    void resetFilters() noexcept;

    /** The level (dB, per channel and sample) after the static curve with threshold base L. */
    static double staticCurve(double level, double L) noexcept;
    /** The make-up gain in dB that belongs to threshold base L. */
    static double makeup(double L) noexcept;

    double sampleRate;
    double base = 0.0;
    double span = 0.0;
    bool active = false;
    std::unique_ptr<QVLRandom> random;
    double walkPosition = 0.0;
    double walkLow = 0.0;
    double walkHigh = 1.0;
    double walkStep;
    QVLAudioBuffer<double> gain;
    QVLAudioBuffer<double> knee;
    std::vector<double> gainState;
    QVLAudioBuffer<double> detector;

private:
    std::shared_ptr<QVLResetter> registry;

public:
    QVLBiquadM<double> detectorFilter;
    QVLBiquadM<double> gainFilter;
    QVLEasingFloat<double> depth;

private:
    void detectLevels(QVLAudioBuffer<double> const& buffer, uint32_t n) noexcept;
    void computeTargetGains(uint32_t numChannels, uint32_t n) noexcept;
    void smoothGains(uint32_t numChannels, uint32_t n) noexcept;
    void applyGains(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
};

} // namespace QVL0047AnalogTape
