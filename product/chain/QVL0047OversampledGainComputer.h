#pragma once

#include "QVLAudioBuffer.h"

#include <cstdint>
#include <vector>

/**
    The compressor's level-to-gain follower at the oversampled rate (audio
    thread): the single-precision twin of QVL0047GainComputer, so that the
    detector at about 705.6 kHz costs no more than necessary. Unity up to the
    threshold, threshold / level above it, reached with attack and release
    times that shorten as the reduction deepens; the levels may be soft-clipped
    with an arctangent first, and linked channels share the loudest one's gain.

    The owner writes levels into `levels`, calls process(), and reads the gains
    back from the same buffer.
*/
class QVL0047OversampledGainComputer
{
public:
    /** Buffers for blocks of up to blockSize oversampled samples; throws std::bad_alloc. */
    QVL0047OversampledGainComputer(uint32_t blockSize, uint32_t numChannels, float rate);

    /** Replaces the first n levels of every channel by gains. */
    void process(uint32_t n) noexcept;

    float rate;
    uint32_t numChannels;
    bool link = true;
    /** 0: the level as it is; 1: softClipScale × atan(level / softClipScale). */
    float softClipBlend = 0.0f;
    std::vector<double> gainState;
    /** −0.1 dB. */
    float threshold = 0.9885531f;
    /** +11.9 dB. */
    float softClipScale = 3.9355009f;
    QVLAudioBuffer<float> levels;
    QVLAudioBuffer<float> scratch;
    float attackTime = 0.013f;
    float attackOffset = 0.00025f;
    float releaseTime = 0.295f;
    float releaseOffset = 0.0025f;

private:
    void linkChannels(uint32_t n) noexcept;
    void softClip(uint32_t channel, uint32_t n) noexcept;
    void computeGains(uint32_t channel, uint32_t n) noexcept;
    void shareLinkedGains(uint32_t n) noexcept;
};
