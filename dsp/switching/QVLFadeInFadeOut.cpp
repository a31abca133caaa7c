/*
 * Builds the gain closed at 0 and rearms its jump on reset, which leaves the phase and parties as
 * they are.
 */
#include "dsp/switching/QVLFadeInFadeOut.h"

template <typename T>
QVLAudioConfig QVLFadeInFadeOut<T>::childConfig(QVLAudioConfig const& config, QVLFadeInFadeOut& self)
{
    return QVLAudioConfig{config.blockSize, config.sampleRate, self.makeChildren()};
}

template <typename T>
QVLFadeInFadeOut<T>::QVLFadeInFadeOut(QVLAudioConfig const& config)
    : QVLAudioBase(config), gain(childConfig(config, *this)), parties{kWaiting}
{
    gain.setClamps(T(0), T(1));
    // Per sample: at 48000 Hz the step is 1/4800, so a full fade takes 100 ms.
    gain.setMaxStep(static_cast<T>(10.0 / config.sampleRate));
    gain.jumpTo(T(0));
    gain.resetPending = true;
}

template <typename T>
void QVLFadeInFadeOut<T>::reset() noexcept
{
    gain.resetPending = true;
    QVLAudioBase::reset();
}

template class QVLFadeInFadeOut<float>;
template class QVLFadeInFadeOut<double>;
