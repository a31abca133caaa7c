#pragma once

#include "dsp/core/QVLAudioConfig.h"
#include "dsp/switching/QVLFadeInFadeOut.h"
#include "dsp/switching/QVLSwitcheroo.h"

#include <algorithm>
#include <cstdint>
#include <limits>

/**
    Switches a discrete state at silence (audio thread of its owner): fades
    the signal out, swaps the state, fades back in. Per block the owner calls
    setState(), then advance(), applies the new state when `changedNow` is set
    and multiplies its signal by the fader's gain.

    Built closed: it passes silence until its first change, which swaps at
    once and, requested before the first advance, is at full gain in that
    block. A request during the fade-out is taken at the swap and is followed
    by one more cycle; one during the fade-in starts a cycle after it.
*/
template <typename T, typename State>
class QVLFaded : public QVLSwitcheroo<T, State>
{
    using Fader = QVLFadeInFadeOut<T>;

public:
    /** The zero state, closed, a 100 ms fade each way. Throws std::bad_alloc. */
    explicit QVLFaded(QVLAudioConfig const& config)
        : fader(QVLAudioConfig{config.blockSize, config.sampleRate, nullptr})
    {
        setFadeTime(T(100));
    }

    /** Leaves the fader as it is. */
    void reset(State state) noexcept override
    {
        this->current = state;
        this->requested = state;
        this->fading = false;
        this->pending = false;
    }

    void setFadeTime(T milliseconds) noexcept override
    {
        fader.gain.setRange(T(1));
        fader.gain.setMaxStep(milliseconds == T(0)
                                  ? std::numeric_limits<T>::infinity()
                                  : static_cast<T>(1000.0 / static_cast<double>(milliseconds) / fader.sampleRate));
        this->fadeTime = milliseconds;
    }

    /** Once per block, after setState(): runs the switch protocol, then moves the gain by n samples. */
    void advance(uint32_t n) noexcept
    {
        changedNow = false;
        if (this->fading)
            continueChange();
        else if (this->pending)
            startChange();
        fader.gain.process(n);
        updatePhase();
    }

    /** Built outside every reset registry. */
    Fader fader;
    /** The state was swapped during the running change. */
    bool switched = false;
    /** The state was swapped in this block. */
    bool changedNow = false;

private:
    void continueChange() noexcept
    {
        if (fader.phase == Fader::kClosed && fader.parties[0] == Fader::kWaiting)
            swap();
        else if (switched && fader.phase == Fader::kOpen && fader.parties[0] == Fader::kSwitched)
            this->fading = false;
    }

    void startChange() noexcept
    {
        if (fader.phase != Fader::kClosed)
        {
            startFadeOut();
            return;
        }
        // Already silent: no need to fade out first.
        this->pending = false;
        if (fader.parties[0] == Fader::kWaiting)
            swap();
        else
            startFadeOut();
    }

    void startFadeOut() noexcept
    {
        this->fading = true;
        this->pending = false;
        switched = false;
        fader.parties[0] = Fader::kWaiting;
        fader.phase = Fader::kFadingOut;
        fader.gain.setTarget(T(0), T(0.25));
    }

    void swap() noexcept
    {
        switched = true;
        this->current = this->requested;
        fader.parties[0] = Fader::kSwitched;
        bool const everyoneSwitched = std::all_of(fader.parties.begin(), fader.parties.end(),
                                                  [](uint32_t party) { return party == Fader::kSwitched; });
        if (everyoneSwitched)
        {
            fader.phase = Fader::kFadingIn;
            fader.gain.setTarget(T(1), T(0.25));
        }
        changedNow = true;
    }

    void updatePhase() noexcept
    {
        if (fader.phase == Fader::kFadingIn && fader.gain.output == T(1))
            fader.phase = Fader::kOpen;
        else if (fader.phase == Fader::kFadingOut && fader.gain.output == T(0))
            fader.phase = Fader::kClosed;
    }
};
