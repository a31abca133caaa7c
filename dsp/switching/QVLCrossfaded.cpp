/*
 * Turns a pending on/off request into a move of the mix position from 0 to 1. The base's
 * setState() records the request and advance() starts the fade. A later advance() commits the
 * target once easing has ended.
 */
#include "dsp/switching/QVLCrossfaded.h"

#include <limits>

template <typename T>
QVLCrossfaded<T, bool>::QVLCrossfaded(QVLAudioConfig const& config, uint32_t mixingLaw)
    : law(mixingLaw), position(QVLAudioConfig{config.blockSize, config.sampleRate, nullptr})
{
    if (law == 1)
    {
        scratch.allocateArray(config.blockSize);
        scratch.clear();
    }
    position.setClamps(T(0), T(1));
    // A change already requested at the first advance takes effect at once.
    position.resetPending = true;
    setFadeTime(T(100));
}

template <typename T>
void QVLCrossfaded<T, bool>::reset(bool state) noexcept
{
    this->current = state;
    this->requested = state;
    this->fading = false;
    this->pending = false;
    position.jumpTo(T(0));
    fadeTo = state;
}

template <typename T>
void QVLCrossfaded<T, bool>::setFadeTime(T milliseconds) noexcept
{
    position.setRange(T(1));
    // The step is per sample: 100 ms at 48000 Hz gives 1/4800, so the full range takes 4800
    // samples. Zero is handled apart to avoid the division.
    position.setMaxStep(milliseconds == T(0)
                            ? std::numeric_limits<T>::infinity()
                            : static_cast<T>(1000.0 / static_cast<double>(milliseconds) / position.sampleRate));
    this->fadeTime = milliseconds;
}

template <typename T>
void QVLCrossfaded<T, bool>::advance(uint32_t n) noexcept
{
    if (this->fading)
    {
        if (!position.isEasing())
        {
            // Both ends of the mix now carry the signal of fadeTo.
            this->fading = false;
            this->current = fadeTo;
            position.jumpTo(T(0));
        }
    }
    else if (this->pending)
    {
        this->fading = true;
        this->pending = false;
        // Latched because setState() can overwrite the request during this fade, and the commit
        // must use the state actually faded to.
        fadeTo = this->requested;
        position.setTarget(T(1), T(0.25));
    }
    position.process(n);
}

template class QVLCrossfaded<float, bool>;
template class QVLCrossfaded<double, bool>;
