#pragma once

#include "dsp/spectrum/QVLSpectrumBase.h"

namespace QVLSpectrum
{

/** A spectrum as real parts (mFirst) and imaginary parts (mSecond); same thread as its owner. */
template <typename T>
class Cartesian : public Base<T>
{
public:
    Cartesian(unsigned int numChannels, unsigned int numBins) : Base<T>(numChannels, numBins) {}
    ~Cartesian() override = default;
};

} // namespace QVLSpectrum
