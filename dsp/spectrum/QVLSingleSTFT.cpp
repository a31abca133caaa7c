/*
 * Forwards its arguments unchanged to the multirate base and instantiates the template for float.
 */
#include "dsp/spectrum/QVLSingleSTFT.h"

template <typename T>
QVLSingleSTFT<T>::QVLSingleSTFT(unsigned int numChannels, unsigned int maxBlockSize, typename QVLMultirateSTFT<T>::Config const& config)
    : QVLMultirateSTFT<T>(numChannels, maxBlockSize, config)
{
}

template class QVLSingleSTFT<float>;
