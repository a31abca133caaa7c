#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/switching/QVLSwitcheroo.h"

#include <cstdint>

template <typename T, typename State>
class QVLCrossfaded;

/**
    On/off switch that crossfades between the signals of its two states
    (audio thread of its owner). The owner computes both signals while
    `fading` and mixes them with `position`: 0 is all `current`, 1 all
    `fadeTo`, per sample while it eases (law 0 linear, law 1 equal power with
    `scratch`); when not fading the output is the signal of `current`.

    A change runs for the fade time, holds at 1 for one more block and then
    makes `fadeTo` the state in effect with the position back at 0, so the
    output does not jump. A request during a fade waits for it to end.
*/
template <typename T>
class QVLCrossfaded<T, bool> : public QVLSwitcheroo<T, bool>
{
public:
    /** State false, a 100 ms fade; allocates `scratch` for law 1 only. Throws std::bad_alloc. */
    explicit QVLCrossfaded(QVLAudioConfig const& config, uint32_t mixingLaw = 0);

    void reset(bool state) noexcept override;
    void setFadeTime(T milliseconds) noexcept override;

    /** Once per block before the mix: ends a finished fade or starts the pending one, then moves `position` by n samples. */
    void advance(uint32_t n) noexcept;

    /** 0 linear, 1 equal power. */
    uint32_t law;
    /** Clamped to [0, 1]; outside every reset registry. */
    QVLEasingFloat<T> position;
    /** blockSize samples for law 1, empty otherwise. */
    QVLArray<T> scratch;
    /** The state being faded to. */
    bool fadeTo = false;
};

extern template class QVLCrossfaded<float, bool>;
extern template class QVLCrossfaded<double, bool>;
