#pragma once

// Shared by the tube stage tests: a stage with the chain's companions (drive
// compensation at unity, a gain track), block-wise runs, sine analysis, and
// the pieces of the plain restatements the reference tests share (curve
// reading, level-dependent gains).

#include "product/tape/QVL0047GainTrack.h"
#include "product/tube/TubeGainTables.h"
#include "tests/product/chain/StageTestSupport.h"
#include "product/tube/Tube.h"
#include "dsp/filters/QVLBiquad.h"
#include "tests/support/SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace QVL0047AnalogTube
{
/**
    The stage's inner parts that the tests inspect, or break on purpose to
    reach a path (a refused block, a zeroed curve), and that the chain never
    sees.
*/
struct TubeTestAccess
{
    static Preamp& preamp(Tube& tube) { return tube.mPreamp; }
    static BiasOffset const& bias(Tube const& tube) { return tube.mBias; }
    static Dynamics const& dynamics(Tube const& tube) { return tube.mDynamics; }
    static Tube::Oversampling& oversampling(Tube& tube) { return *tube.mOversampling; }
    static QVLNoiseSource& hiss(Tube& tube) { return tube.mHiss; }
    /** The hiss of the last block, before it is added to the signal. */
    static QVLAudioBuffer<double> const& hissBuffer(Tube const& tube) { return tube.mHissBuffer; }
    static QVLEasingFloat<double> const& drive(Tube const& tube) { return tube.mDrive; }
    static QVLEasingFloat<double> const& levelComp(Tube const& tube) { return tube.mLevelComp; }
    static QVLEasingFloat<double> const& outputLevel(Tube const& tube) { return tube.mOutputLevel; }
    static QVLEasingFloat<double> const& wetAmount(Tube const& tube) { return tube.mWetAmount; }
    /** The equaliser's response in dB over its grid. */
    static QVLArray<double> const& responseDb(Tube const& tube) { return tube.mResponseDb; }
};
} // namespace QVL0047AnalogTube

namespace tubetest
{

using QVL0047AnalogTube::Tube;
using QVL0047AnalogTube::TubeMode;
using QVL0047AnalogTube::TubeTestAccess;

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

/** Biquad sections designed from the given filters (room for 4 sections), for a restatement to run. */
inline std::unique_ptr<QVLBiquad<double>> referenceBiquad(std::vector<QVLFilterSpec> const& filters)
{
    auto f = std::make_unique<QVLBiquad<double>>(QVLAudioConfig{kBlock, kRate, nullptr}, 4, false);
    f->setFilterSpecs(filters.data(), filters.size());
    return f;
}

/** 2 s of silence that settles every fade, then sines at three levels and a step up and down. */
inline std::vector<double> referenceProbe(std::size_t& measuredFrom)
{
    std::vector<double> s(static_cast<std::size_t>(2.0 * kRate), 0.0);
    measuredFrom = s.size();
    for (double level : {0.03, 0.4, 1.6})
    {
        for (int i = 0; i < 4800; ++i)
            s.push_back(level * std::sin(2.0 * std::numbers::pi * 441.0 * i / kRate));
        s.insert(s.end(), 1200, 0.0);
    }
    s.insert(s.end(), 2400, 0.8);
    s.insert(s.end(), 2400, -2.5);
    s.insert(s.end(), 2400, 0.0);
    return s;
}

/** The largest difference over every channel from sample `from` on, and where it is. */
struct Worst
{
    double difference = 0.0;
    std::size_t at = 0;
};

inline Worst worstDifference(std::vector<std::vector<double>> const& y, std::vector<std::vector<double>> const& expected,
                             std::size_t from)
{
    Worst w;
    for (std::size_t ch = 0; ch < y.size(); ++ch)
        for (std::size_t k = from; k < y[ch].size(); ++k)
            if (double const d = std::fabs(y[ch][k] - expected[ch][k]); d > w.difference)
                w = {d, k};
    return w;
}

/** A plain delay of a whole number of samples per channel: the oversampled paths' wait for the converters. */
struct ReferenceDelay
{
    ReferenceDelay(uint32_t channels, uint32_t samples) : lines(channels, std::deque<double>(samples, 0.0)) {}

    void process(QVLAudioBuffer<double>& x, uint32_t n)
    {
        for (uint32_t i = 0; i < lines.size(); ++i)
            for (uint32_t k = 0; k < n; ++k)
            {
                lines[i].push_back(x.channels[i][k]);
                x.channels[i][k] = lines[i].front();
                lines[i].pop_front();
            }
    }

    std::vector<std::deque<double>> lines;
};

} // namespace tubetest
