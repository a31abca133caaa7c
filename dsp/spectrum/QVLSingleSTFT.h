#pragma once

#include "dsp/spectrum/QVLMultirateSTFT.h"

/**
    Short-time Fourier analysis at a single resolution: a QVLMultirateSTFT
    built from a one-band configuration (same threads as its base).
*/
template <typename T>
class QVLSingleSTFT : public QVLMultirateSTFT<T>
{
public:
    QVLSingleSTFT(unsigned int numChannels, unsigned int maxBlockSize, typename QVLMultirateSTFT<T>::Config const& config);
    ~QVLSingleSTFT() override = default;
};

extern template class QVLSingleSTFT<float>;
