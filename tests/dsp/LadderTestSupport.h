#pragma once

// Shared by the ladder filter's tests: building and settling a ladder,
// measuring its magnitude response from an impulse, and the closed-form
// magnitude the ladder should have (first-order sections from the biquad
// design, mixed or shelved, times the peaking row, times the make-up gain).

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/filters/QVLLadderDesign.h"
#include "dsp/filters/QVLLadderFilter.h"
#include "tests/dsp/FilterResponseSupport.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace laddertest
{

using QVLMath::kPi;

using filtertest::magnitudeSpectrum;

struct Settings
{
    bool highpass;
    double frequency;
    double resonance;
    double slope;
};

inline std::unique_ptr<QVLLadderFilter> makeLadder(bool highpass, double sampleRate, uint32_t blockSize = 512,
                                                   uint32_t channels = 1, double limitFrequency = 0.0)
{
    return std::make_unique<QVLLadderFilter>(QVLAudioConfigM{blockSize, sampleRate, nullptr, channels}, highpass,
                                             limitFrequency);
}

/** Jumps every control to its setting: a reset arms the easings to jump at the next target. */
inline void jumpTo(QVLLadderFilter& ladder, Settings const& s)
{
    ladder.reset();
    ladder.setFrequency(s.frequency);
    ladder.setResonance(s.resonance);
    ladder.setSlope(s.slope);
}

/** Runs n samples of every channel through process() in blocks of the ladder's block size. */
inline void run(QVLLadderFilter& ladder, std::vector<std::vector<double>>& channels, bool withResonance = false)
{
    uint32_t const count = static_cast<uint32_t>(channels.size());
    QVLAudioBuffer<double> view(count);
    size_t const n = channels[0].size();
    for (size_t start = 0; start < n; start += ladder.blockSize)
    {
        auto const block = static_cast<unsigned int>(std::min<size_t>(ladder.blockSize, n - start));
        for (uint32_t c = 0; c < count; ++c)
            view.channels[c] = channels[c].data() + start;
        ladder.process(view, block);
        if (withResonance)
            ladder.addResonance(view, block);
    }
}

inline std::vector<double> impulseResponse(QVLLadderFilter& ladder, size_t length)
{
    std::vector<std::vector<double>> x(1, std::vector<double>(length, 0.0));
    x[0][0] = 1.0;
    run(ladder, x);
    return x[0];
}

inline double orderForSlope(double slope)
{
    return slope <= 0.0 ? (std::pow(25.0, -slope) - 1.0) / 3.0 : -4.0 * slope;
}

inline std::complex<double> rowResponse(QVLDesignRow const& row, double hz, double sampleRate)
{
    std::complex<double> const z1 = std::polar(1.0, -2.0 * kPi * hz / sampleRate);
    std::complex<double> const z2 = z1 * z1;
    return (row[0] + row[1] * z1 + row[2] * z2) / (row[3] + row[4] * z1 + row[5] * z2);
}

inline QVLDesignRow designRow(QVLFilterType type, double sampleRate, double hz, double gainDb, double q, double order)
{
    QVLDesignRows rows(1);
    designBiquadCascade(rows, type, false, sampleRate, hz, gainDb, q, order);
    return rows[0];
}

/** The ladder's magnitude at hz: cascade taps (mixed or shelved) × peaking row × make-up gain. */
inline double modelMagnitude(Settings const& s, double sampleRate, double hz)
{
    double const order = orderForSlope(s.slope);
    auto const shape = QVLLadderDesign::resonanceShape(s.frequency, s.resonance, order, s.highpass);
    auto const firstOrder = designRow(s.highpass ? QVLFilterTypes::hpButterworth : QVLFilterTypes::lpButterworth,
                                      sampleRate, shape.corner, 0.0, 0.0, 1.0);
    std::complex<double> const h1 = rowResponse(firstOrder, hz, sampleRate);

    double taps = 1.0;
    if (order >= 0.0)
    {
        double const whole = std::floor(order);
        double const t = order - whole;
        double const c = (1.0 - t) * (1.0 - t);
        taps = std::pow(std::abs(h1), whole) * std::abs(c + (1.0 - c) * h1);
    }
    else
    {
        double const boostDb = -6.0 * order;
        for (int i = 1; i <= 4; ++i)
        {
            double const e = std::max(std::pow(10.0, std::min(boostDb - 6.0 * (i - 1), 6.0) / 20.0) - 1.0, 0.0);
            taps *= std::abs((1.0 + e) - e * h1);
        }
    }

    double peak = 1.0;
    if (shape.peakGainDb != 0.0)
        peak = std::abs(rowResponse(designRow(QVLFilterTypes::peaking, sampleRate, s.frequency, shape.peakGainDb,
                                              shape.q, 0.0),
                                    hz, sampleRate));

    double const makeup = std::pow(10.0, -std::max(s.resonance - 18.0, 0.0) / 20.0);
    return makeup * peak * taps;
}

} // namespace laddertest
