#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"

#include <cstdint>

namespace QVLSpectrum
{

/**
    A multichannel spectrum held as two planes of numChannels rows by numBins
    bins (built and read on the thread of its owner, the editor's render thread
    in the product). What the planes mean is up to the derived kind: real and
    imaginary parts, or magnitude and phase. Both start at zero.
*/
template <typename T>
class Base
{
public:
    /** Throws std::bad_alloc; numBins 0 with channels throws like QVLAudioBuffer::allocate(0). */
    Base(unsigned int numChannels, unsigned int numBins)
        : mNumChannels(numChannels), mNumBins(numBins), mFirst(numChannels, numBins), mSecond(numChannels, numBins)
    {
    }

    virtual ~Base() = default;

    uint32_t mNumChannels;
    uint32_t mNumBins;
    /** Real parts or magnitudes, one row per channel. */
    QVLAudioBuffer<T> mFirst;
    /** Imaginary parts or phases in radians, one row per channel. */
    QVLAudioBuffer<T> mSecond;
};

} // namespace QVLSpectrum
