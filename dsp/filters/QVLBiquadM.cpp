/*
 * Gives each channel its own biquad module and filters in place, two neighbouring channels per
 * call.
 */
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
    // std::vector does not specify the order in which it destroys its elements, so popping fixes
    // it.
    while (!channels.empty())
        channels.pop_back();
}

template <typename T>
void QVLBiquadM<T>::process(T* const* data, size_t numBuffers, unsigned int count) noexcept
{
    size_t c = 0;
    for (; c + 2 <= numBuffers; c += 2)
        QVLBiquad<T>::processPair(*channels[c], data[c], *channels[c + 1], data[c + 1], count);
    // With five buffers the loop takes 0–1 and 2–3, which leaves channel 4 for this call.
    if (c < numBuffers)
        channels[c]->process(data[c], count);
}

template class QVLBiquadM<float>;
template class QVLBiquadM<double>;
