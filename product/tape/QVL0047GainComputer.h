#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"

#include <cstdint>
#include <vector>

/**
    Turns per-sample levels into per-sample gains (audio thread): unity up to
    the threshold, threshold / level above it, reached with attack and release
    times that shorten as the reduction deepens. Optionally links the channels
    (one gain from the loudest) and soft-clips the level with an arctangent
    first.

    Sample is the type of the levels, the settings and the per-sample
    arithmetic; the gain state is kept in double either way. The opto's
    detector at the oversampled rate (about 705.6 kHz) runs in single
    precision so that it costs no more than necessary; everything else uses
    QVL0047GainComputer, the double-precision instance.

    The owner writes levels into `levels`, calls process(), and reads the gains
    back from the same buffer. The gain state persists across blocks.
*/
template <typename Sample>
class QVL0047BasicGainComputer
{
public:
    /** Buffers for blocks of up to blockSize samples; throws std::bad_alloc. */
    QVL0047BasicGainComputer(uint32_t blockSize, uint32_t numChannels, Sample sampleRate);

    /** Replaces the first n levels of every channel by gains. */
    void process(uint32_t n) noexcept;

    Sample sampleRate;
    uint32_t numChannels;
    bool link = false;
    /** 0: the level as it is; 1: softClipScale × atan(level / softClipScale). */
    Sample softClipBlend = Sample(0);
    std::vector<double> gainState;
    Sample threshold = Sample(1);
    /** Knee of the soft clip; owners set it before the first block that uses it. */
    Sample softClipScale = Sample(1);
    QVLAudioBuffer<Sample> levels;
    QVLAudioBuffer<Sample> scratch;
    Sample attackTime = Sample(0.013);
    Sample attackOffset = Sample(0.00025);
    Sample releaseTime = Sample(0.295);
    Sample releaseOffset = Sample(0.0025);

private:
    void linkChannels(uint32_t n) noexcept;
    void softClip(uint32_t channel, uint32_t n) noexcept;
    void computeGains(uint32_t channel, uint32_t n) noexcept;
    void shareLinkedGains(uint32_t n) noexcept;
};

// Both instances are compiled once, in QVL0047GainComputer.cpp.
extern template class QVL0047BasicGainComputer<float>;
extern template class QVL0047BasicGainComputer<double>;

using QVL0047GainComputer = QVL0047BasicGainComputer<double>;
