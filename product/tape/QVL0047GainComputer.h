#pragma once

#include "QVLAudioBuffer.h"

#include <cstdint>
#include <vector>

/**
    Turns per-sample levels into per-sample gains (audio thread): unity up to
    the threshold, threshold / level above it, reached with attack and release
    times that shorten as the reduction deepens. Optionally links the channels
    (one gain from the loudest) and soft-clips the level with an arctangent
    first.

    The owner writes levels into `levels`, calls process(), and reads the gains
    back from the same buffer. The gain state persists across blocks.
*/
class QVL0047GainComputer
{
public:
    /** Buffers for blocks of up to blockSize samples; throws std::bad_alloc. */
    QVL0047GainComputer(uint32_t blockSize, uint32_t numChannels, double sampleRate);

    /** Replaces the first n levels of every channel by gains. */
    void process(uint32_t n) noexcept;

    double sampleRate;
    uint32_t numChannels;
    bool link = false;
    /** 0: the level as it is; 1: softClipScale × atan(level / softClipScale). */
    double softClipBlend = 0.0;
    std::vector<double> gainState;
    double threshold = 1.0;
    /** Knee of the soft clip; owners set it before the first block that uses it. */
    double softClipScale = 1.0;
    QVLAudioBuffer<double> levels;
    QVLAudioBuffer<double> scratch;
    double attackTime = 0.013;
    double attackOffset = 0.00025;
    double releaseTime = 0.295;
    double releaseOffset = 0.0025;

private:
    void linkChannels(uint32_t n) noexcept;
    void softClip(uint32_t channel, uint32_t n) noexcept;
    void computeGains(uint32_t channel, uint32_t n) noexcept;
    void shareLinkedGains(uint32_t n) noexcept;
};
