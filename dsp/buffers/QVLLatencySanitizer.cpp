#include "dsp/buffers/QVLLatencySanitizer.h"

#include <algorithm>

template <typename T>
QVLLatencySanitizer<T>::QVLLatencySanitizer(QVLAudioConfigM const& config, uint32_t quantumSamples)
    : QVLAudioBaseM(config), quantum(quantumSamples), delay(std::make_unique<QVLDelay<T>>())
{
    delay->prepare(numChannels, blockSize, maxDelay());
}

template <typename T>
void QVLLatencySanitizer<T>::reset() noexcept
{
    delay->clear();
    QVLAudioBaseM::reset();
}

template <typename T>
void QVLLatencySanitizer<T>::process(QVLAudioBuffer<T>& buffer, uint32_t n) noexcept
{
    // Nothing to pad; the ring of such a delay is exactly one block long, which
    // its reads do not handle.
    if (maxDelay() == 0)
        return;
    delay->write(buffer, n);
    delay->read(std::min(latencyPad, maxDelay()), buffer, n);
}

template class QVLLatencySanitizer<float>;
template class QVLLatencySanitizer<double>;
