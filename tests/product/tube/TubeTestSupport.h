#pragma once

// Shared by the tube stage tests: a stage with the chain's companions (drive
// compensation at unity, a gain track), block-wise runs, sine analysis, and
// the pieces of the plain restatements the reference tests share (curve
// reading, level-dependent gains).

#include "product/tape/QVL0047GainTrack.h"
#include "product/tube/TubeGainTables.h"
#include "tests/product/chain/StageTestSupport.h"
#include "product/tube/Tube.h"
#include "tests/support/SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace tubetest
{

using QVL0047AnalogTube::Tube;
using QVL0047AnalogTube::TubeMode;

inline constexpr double kRate = 48000.0;
inline constexpr uint32_t kBlock = 256;
inline constexpr float kSilentDb = -std::numeric_limits<float>::infinity();

/** One tube stage as the product DSP drives it, hiss off unless asked. */
struct TubeRig
{
    explicit TubeRig(bool hq = false, double rate = kRate, uint32_t channels = 2, uint32_t seed = 1234)
        : config(stagetest::makeConfig(rate, kBlock, channels)),
          driveCompensation(std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{kBlock, rate, nullptr})),
          gainTrack(kBlock, channels),
          tube(config, seed, hq, driveCompensation)
    {
        driveCompensation->jumpTo(1.0);
        tube.setNoiseDb(kSilentDb);
    }

    void processBlock(QVLAudioBuffer<double>& buffer, uint32_t n)
    {
        driveCompensation->process(n);
        tube.process(buffer, gainTrack, n);
    }

    /** Runs x (the same on every channel) and returns channel 0. */
    std::vector<double> run(std::vector<double> const& x)
    {
        return stagetest::run(x, config.numChannels, kBlock,
                              [this](QVLAudioBuffer<double>& b, uint32_t n) { processBlock(b, n); });
    }

    /** Runs silence for the given time, so that fades and switches settle. */
    void settle(double seconds)
    {
        run(std::vector<double>(static_cast<std::size_t>(seconds * config.sampleRate), 0.0));
    }

    QVLAudioConfigM config;
    std::shared_ptr<QVLEasingFloat<double>> driveCompensation;
    QVL0047GainTrack gainTrack;
    Tube tube;
};

/** The harmonics 2..10 of f over their fundamental, as a ratio. length holds whole periods. */
inline double thd(std::vector<double> const& x, std::size_t from, std::size_t length, double f, double rate)
{
    double sum = 0.0;
    for (int k = 2; k <= 10; ++k)
    {
        double const h = measures::amplitudeAt(x, from, length, k * f, rate);
        sum += h * h;
    }
    return std::sqrt(sum) / measures::amplitudeAt(x, from, length, f, rate);
}

/**
    A curve table of 8191 points read at x: position 1023.75 x + 4095, linear in
    between, and beyond either end along the end segment. In T, so that the
    single-precision curves of the oversampled path can be read as they are.
*/
template <typename T>
T curveAt(T const* table, T x)
{
    T const position = x * T(1023.75) + T(4095);
    if (position < T(0))
        return position * (table[1] - table[0]) + table[0];
    if (position >= T(8190))
        return (position - T(8190)) * (table[8190] - table[8189]) + table[8190];
    T const whole = std::trunc(position);
    T const r = position - whole;
    auto const i = static_cast<std::size_t>(whole);
    return (T(1) - r) * table[i] + r * table[i + 1];
}

/** The level-dependent gains restated: an envelope of the curve input and three dB tables. */
struct ReferenceDynamics
{
    explicit ReferenceDynamics(double fs)
        : attack(std::exp(std::log(0.05) / (0.00066 * fs))), release(std::exp(std::log(0.05) / (0.02 * fs)))
    {
    }

    /** One sample of the envelope of |x| clipped to -48 .. +6 dB. */
    double follow(double x)
    {
        double const s = std::clamp(std::fabs(x), 0.0039810717055349725, 1.9952623149688793);
        state = s + (state - s) * (s > state ? attack : release);
        return state;
    }

    /** Envelope of a whole signal. */
    std::vector<double> follow(std::vector<double> const& x)
    {
        std::vector<double> level(x.size());
        for (std::size_t k = 0; k < x.size(); ++k)
            level[k] = follow(x[k]);
        return level;
    }

    /** Linear gain of a 55-point dB table at an envelope level; 1 without a table (-1). */
    static double gain(int table, double offsetDb, double level)
    {
        if (table < 0)
            return 1.0;
        double const db = 8.685889638065037 * std::log(level);
        double const position = std::clamp(db + 48.282006430392414, 0.0, 54.0);
        auto const j = std::min(static_cast<std::size_t>(position), std::size_t{53});
        auto const& t = tubeGainTables[static_cast<std::size_t>(table)];
        double const tableDb = t[j] + (position - static_cast<double>(j)) * (t[j + 1] - t[j]);
        return std::exp((tableDb + offsetDb) * 0.11512925464970228);
    }

    double attack;
    double release;
    double state = 1.9952623149688793;
};

} // namespace tubetest
