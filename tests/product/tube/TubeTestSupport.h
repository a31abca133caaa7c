#pragma once

// Shared by the tube stage tests: a stage with the chain's companions (drive
// compensation at unity, a gain track), block-wise runs, and sine analysis.

#include "product/tape/QVL0047GainTrack.h"
#include "tests/product/chain/StageTestSupport.h"
#include "product/tube/Tube.h"
#include "tests/support/SignalMeasures.h"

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

} // namespace tubetest
