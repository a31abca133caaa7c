/*
 * Follows a signal's level and turns it into gains through per-voicing tables in dB. Both steps
 * work in the one level buffer, which the channels and the bias path share, so each follow needs
 * its computeGains before the next follow. Gains without a table stay at the 1 that fillGains
 * wrote.
 */
#include "product/tube/TubeDynamics.h"

#include "vector/QVLSIMD.h"
#include "product/tube/TubeGainTables.h"
#include "product/tube/TubeVoicing.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <cmath>

namespace QVL0047AnalogTube
{

namespace
{

using QVLMath::kDecibelsPerNeper;
using QVLMath::kNepersPerDecibel;

// The envelope reaches 95 % of a step in 0.66 ms rising and 20 ms falling.
double coefficient(double seconds, double sampleRate)
{
    // After seconds * sampleRate samples the product of the coefficients is 0.05, the 5 % still
    // missing. At 48 kHz the attack spans 31.68 samples, giving about 0.910, and the release 960,
    // giving about 0.997.
    return std::exp(std::log(0.05) / (seconds * sampleRate));
}

double const* tableOrNull(int index)
{
    return index < 0 ? nullptr : tubeGainTables[static_cast<size_t>(index)].data();
}

} // namespace

Dynamics::Dynamics(uint32_t blockSize, uint32_t numChannels, double sampleRate)
    : preGain(numChannels, blockSize),
      postGain(numChannels, blockSize),
      evenGain(numChannels, blockSize),
      attack(coefficient(0.00066, sampleRate)),
      release(coefficient(0.02, sampleRate)),
      level(blockSize, true),
      channelLevel(numChannels, kHighestLevel)
{
    fillGains();
}

void Dynamics::setVoicing(TubeVoicing const& voicing) noexcept
{
    preGainTable = tableOrNull(voicing.preGainTable);
    postGainTable = tableOrNull(voicing.postGainTable);
    evenGainTable = tableOrNull(voicing.evenGainTable);
    evenGainOffsetDb = voicing.evenGainOffsetDb;
    // computeGains skips absent tables, so without this the previous voicing's gains would live
    // on.
    fillGains();
}

void Dynamics::follow(double const* signal, double& state, uint32_t n) noexcept
{
    double* l = level.data();
    vQVL_currentSIMD->vAbs(signal, l, n);
    // The lower limit is above zero, which keeps the logarithm in computeGains finite on silence.
    vQVL_currentSIMD->vClip(l, kLowestLevel, kHighestLevel, l, n);
    double s = state;
    for (uint32_t k = 0; k < n; ++k)
    {
        double const x = l[k];
        s = x + (s - x) * (x > s ? attack : release);
        l[k] = s;
    }
    state = s;
}

void Dynamics::computeGains(uint32_t i, uint32_t n) noexcept
{
    if (preGainTable == nullptr && postGainTable == nullptr && evenGainTable == nullptr)
        return;
    double* l = level.data();
    // Converts in place, so a second call without a new follow would take the logarithm of dB
    // values.
    vQVL_vLog(l, l, n);
    vQVL_currentSIMD->vsMul(l, kDecibelsPerNeper, l, n);
    // Pre and post gain work only as a pair: if either table is absent, both stay at 1.
    if (preGainTable != nullptr && postGainTable != nullptr)
    {
        lookUpGain(preGainTable, 0.0, preGain.channels[i], n);
        lookUpGain(postGainTable, 0.0, postGain.channels[i], n);
    }
    if (evenGainTable != nullptr)
        lookUpGain(evenGainTable, evenGainOffsetDb, evenGain.channels[i], n);
}

void Dynamics::lookUpGain(double const* table, double offsetDb, double* gains, uint32_t n) noexcept
{
    // A level of 1.0 is 0 dB and lands at position 48.282, between points 48 and 49.
    vQVL_currentSIMD->vTabi(level.data(), 1.0, kTubeGainTableOffset, table, kTubeGainTableUsedPoints, gains, n);
    // Added while still in dB, so the offset acts as a factor: -6 dB scales the gain by about 0.5.
    if (offsetDb != 0.0)
        vQVL_currentSIMD->vsAdd(gains, offsetDb, gains, n);
    vQVL_currentSIMD->vsMul(gains, kNepersPerDecibel, gains, n);
    vQVL_vExp(gains, gains, n);
}

void Dynamics::clearState() noexcept
{
    std::fill(channelLevel.begin(), channelLevel.end(), kHighestLevel);
    biasLevel = kHighestLevel;
    fillGains();
}

void Dynamics::fillGains() noexcept
{
    // Fills whole buffers, not just the current block, because later blocks may be longer and
    // absent tables never rewrite them.
    for (auto* buffer : {&preGain, &postGain, &evenGain})
        for (uint32_t c = 0; c < buffer->numChannels; ++c)
            vQVL_currentSIMD->vFill(buffer->channels[c], 1.0, buffer->numSamples);
}

} // namespace QVL0047AnalogTube
