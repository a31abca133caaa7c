#pragma once

#include "dsp/spectrum/QVLSpectrumBase.h"

namespace QVLSpectrum
{

/** A spectrum as magnitudes (mFirst) and phases in radians (mSecond); same thread as its owner. */
template <typename T>
class Polar : public Base<T>
{
public:
    Polar(unsigned int numChannels, unsigned int numBins) : Base<T>(numChannels, numBins) {}
    ~Polar() override = default;
};

} // namespace QVLSpectrum
