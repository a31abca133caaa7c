#include "dsp/filters/QVLBiquadM.h"

template <typename T>
QVLBiquadM<T>::QVLBiquadM(QVLAudioConfigM config, unsigned int maxSections, bool smoothed)
    : QVLAudioBaseM(config)
{
    QVLAudioConfig const channelConfig{blockSize, sampleRate, makeChildren()};
    channels.reserve(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
        channels.push_back(std::make_unique<QVLBiquad<T>>(channelConfig, maxSections, smoothed));
}

template <typename T>
QVLBiquadM<T>::~QVLBiquadM()
{
    while (!channels.empty())
        channels.pop_back();
}

template class QVLBiquadM<float>;
template class QVLBiquadM<double>;
