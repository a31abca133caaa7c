#pragma once

#include "dsp/core/QVLAudioBase.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/smoothing/QVLEasingFloat.h"

#include <cstdint>
#include <vector>

/**
    The gain that a fade-out, switch, fade-in cycle runs on (audio thread of
    its owner): the fade phase, the eased gain and, per party that has to
    switch at silence, whether it has. `QVLFaded` drives it.

    Built closed: the gain is at 0 and armed to jump, so the first fade-in
    reaches full gain at once.
*/
template <typename T>
class QVLFadeInFadeOut : public QVLAudioBase
{
public:
    // Values of `phase`.
    static constexpr uint32_t kFadingOut = 0;
    static constexpr uint32_t kFadingIn = 1;
    static constexpr uint32_t kClosed = 2;
    static constexpr uint32_t kOpen = 3;
    // Values of the entries of `parties`.
    static constexpr uint32_t kWaiting = 2;
    static constexpr uint32_t kSwitched = 3;

    /** Throws std::bad_alloc. */
    explicit QVLFadeInFadeOut(QVLAudioConfig const& config);

    /** Arms the gain to jump to its next target, then resets the sub-modules. */
    void reset() noexcept override;

    uint32_t phase = kClosed;
    /** Clamped to [0, 1]; registered with this fader's sub-modules. */
    QVLEasingFloat<T> gain;
    std::vector<uint32_t> parties;

private:
    static QVLAudioConfig childConfig(QVLAudioConfig const& config, QVLFadeInFadeOut& self);
};

extern template class QVLFadeInFadeOut<float>;
extern template class QVLFadeInFadeOut<double>;
