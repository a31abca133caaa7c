#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"

#include <cstdint>
#include <vector>

namespace QVL0047AnalogTube
{

struct TubeVoicing;

/**
    The level-dependent gains around the tube curves (audio thread; built with
    the stage). An envelope follows the level in front of the curves and three
    per-voicing tables turn it into the gain before curve A, the gain after it
    and the gain of the even curve B. Voicings without tables keep gains of 1.
*/
class Dynamics
{
public:
    /** Buffers for blocks of up to blockSize samples; throws std::bad_alloc. */
    Dynamics(uint32_t blockSize, uint32_t numChannels, double sampleRate);

    /** Takes the voicing's tables and offset and sets every gain back to 1. */
    void setVoicing(TubeVoicing const& voicing) noexcept;

    /**
        Fills `level` with the envelope of |signal| clipped to -48 .. +6 dB,
        continuing from state: a fast attack when the level rises, a slower
        release when it falls.
    */
    void follow(double const* signal, double& state, uint32_t n) noexcept;

    /** Turns `level` into the gains of channel i (in dB through the tables, then linear). */
    void computeGains(uint32_t i, uint32_t n) noexcept;

    /** Envelopes back to +6 dB and every gain to 1. */
    void clearState() noexcept;

    /** -48 dB and +6 dB: the range the envelope works in. */
    static constexpr double kLowestLevel = 0.0039810717055349725;
    static constexpr double kHighestLevel = 1.9952623149688793;

    QVLAudioBuffer<double> preGain;
    QVLAudioBuffer<double> postGain;
    QVLAudioBuffer<double> evenGain;
    double attack;
    double release;
    QVLArray<double> level;
    std::vector<double> channelLevel;
    double biasLevel = kHighestLevel;
    double const* preGainTable = nullptr;
    double const* postGainTable = nullptr;
    double const* evenGainTable = nullptr;
    double evenGainOffsetDb = 0.0;

private:
    void lookUpGain(double const* table, double offsetDb, double* gains, uint32_t n) noexcept;
    void fillGains() noexcept;
};

} // namespace QVL0047AnalogTube
