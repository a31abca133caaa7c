#pragma once

#include "dsp/filters/QVLFilterType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/**
    What one tape machine adds besides its signal path: the spectrum, level and
    colouring filters of its hiss and the frequency and harmonics of its mains
    hum. Built once with the chain tables, then read without locks by the audio
    thread and the thread that builds DSP objects; never written afterwards.
*/
struct QVLTapeModeModel
{
    /** One harmonic of the mains hum. */
    struct HumHarmonic
    {
        std::int32_t harmonic = 0;
        double levelDb = 0.0;
    };

    /** The hiss high-pass: an "hpbutterworth" filter of this order at this corner. */
    struct NoiseHighPass
    {
        double noiseHighPassHz = 0.0;
        std::int32_t noiseHighPassOrder = 0;
    };

    /** Hiss spectrum shape in dB; point i lies at i x 48000 / 1024 Hz. */
    std::array<double, 1025> noiseCurveDb{};
    /** Hiss level offset in dB, applied as 10^(value / 20). */
    double noiseLevelDb = 0.0;
    /** Mains frequency of the machine in Hz. */
    double mainsHz = 0.0;
    /** Harmonics of the mains hum in increasing harmonic order; some are skipped. */
    std::vector<HumHarmonic> humHarmonics;
    /** Cubic (0, c1, 0, c2) that shapes the hiss: c1 x n + c2 x n^3. */
    std::array<double, 4> noiseCoefficients{};
    /** The hiss high-pass, when the machine has one. */
    std::optional<NoiseHighPass> noiseHighPass;
    /** Colouring of the modulation noise; at most the first two are used. */
    std::vector<QVLFilterSpec> noiseFiltersA;
    /** Colouring of the programme copy that modulates that noise; at most the first two are used. */
    std::vector<QVLFilterSpec> noiseFiltersB;
    /** Level of the modulation noise in dB; its level target is 10^(value / 20). */
    double noiseTrimDb = 0.0;
};
