#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBase.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLChecked.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

/**
    A bank of processing functions of which one runs at a time, chosen by
    index (audio thread of its owner). Once processing has begun, a new index
    fades the signal out, swaps the function at silence and fades back in;
    before that, or after a reset, it takes effect at once. The owner fills
    `bank` and reads `justSwitched` before process() to prepare the newly
    selected function, which first runs in the block after the swap.

    The gain weights the signal by sin(gain · π/2) both before and after the
    function, so a linear function is weighted by the square of that.
*/
template <typename T, typename... Args>
class QVLSeamlessSwitcher : public QVLAudioBase
{
public:
    using Function = std::function<void(QVLAudioBuffer<T>&, uint32_t, Args...)>;

    /** Fade times in milliseconds. Throws std::bad_alloc. */
    explicit QVLSeamlessSwitcher(QVLAudioConfig const& config, T fadeOutMilliseconds = T(125),
                                 T fadeInMilliseconds = T(250))
        : QVLAudioBase(config),
          fadeOutTime(fadeOutMilliseconds),
          fadeInTime(fadeInMilliseconds),
          gain(QVLAudioConfig{config.blockSize, config.sampleRate, makeChildren()}),
          scratch(config.blockSize, true)
    {
        gain.setClamps(T(0), T(1));
        gain.jumpTo(T(1));
    }

    /** Finishes a running switch at once, makes the next index change immediate, then resets the gain. */
    void reset() noexcept override
    {
        if (switching)
        {
            takePendingIndex();
            gain.jumpTo(T(1));
            switching = false;
        }
        active = false;
        QVLAudioBase::reset();
    }

    /** Selects bank entry i (below the bank's size); a repeat of the index already pending is ignored. */
    void setIndex(uint32_t i) noexcept
    {
        if (pendingIndex.isValid() && pendingIndex.get() == i)
            return;
        pendingIndex = i;
        if (active)
        {
            switching = true;
            setGainSpeed(fadeOutTime);
            gain.setTarget(T(0), T(0.25));
            return;
        }
        currentIndex = i;
        switching = false;
        justSwitched = true;
        gain.jumpTo(T(1));
    }

    /** Runs the current function on the first n (≤ blockSize) samples of every channel, faded by the switch gain. */
    void process(QVLAudioBuffer<T>& buffer, uint32_t n, Args... args) noexcept
    {
        justSwitched = false;
        active = true;
        gain.process(n);

        applyGain(buffer, n);
        if (currentIndex < bank.size() && bank[currentIndex])
            bank[currentIndex](buffer, n, args...);
        applyGain(buffer, n);

        if (switching && !gainMoving())
            continueSwitch();
    }

    T fadeOutTime;
    T fadeInTime;
    /** Processing has begun; cleared by reset(). */
    bool active = false;
    /** A fade-out, swap and fade-in is running. */
    bool switching = false;
    /** The index changed; cleared at the start of the next process(). */
    bool justSwitched = false;
    /** Clamped to [0, 1]; registered with this switcher's sub-modules. */
    QVLEasingFloat<T> gain;
    /** blockSize samples. */
    QVLArray<T> scratch;
    std::vector<Function> bank;
    uint32_t currentIndex = 0;
    QVLChecked<uint32_t> pendingIndex;

private:
    static constexpr T kHalfPi = static_cast<T>(QVLMath::kHalfPi);

    void setGainSpeed(T milliseconds) noexcept
    {
        gain.setRange(T(1));
        gain.setMaxStep(milliseconds == T(0) ? std::numeric_limits<T>::infinity()
                                             : static_cast<T>(1000.0 / static_cast<double>(milliseconds) / sampleRate));
    }

    /** The ramp has reached its end in this block or earlier (the easing still reports it until its next block). */
    bool gainMoving() const noexcept { return gain.ramping && gain.rampPosition < gain.rampLength; }

    /** At silence the swap; back at full gain the end of the switch. */
    void continueSwitch() noexcept
    {
        if (gain.output == T(0))
        {
            takePendingIndex();
            setGainSpeed(fadeInTime);
            gain.setTarget(T(1), T(0.25));
        }
        else if (gain.output == T(1))
        {
            switching = false;
        }
    }

    /** Without a pending index (a switch flagged by hand) the function in use stays. */
    void takePendingIndex() noexcept
    {
        if (!pendingIndex.isValid())
            return;
        currentIndex = pendingIndex.get();
        justSwitched = true;
    }

    void applyGain(QVLAudioBuffer<T>& buffer, uint32_t n) noexcept
    {
        if (gain.isEasing())
        {
            vQVL_currentSIMD->vsMul(gain.block.data(), kHalfPi, scratch.data(), n);
            vQVL_vSin(scratch.data(), scratch.data(), n);
            for (uint32_t c = 0; c < buffer.numChannels; ++c)
                vQVL_currentSIMD->vMul(scratch.data(), buffer.channels[c], n);
        }
        else if (gain.output == T(0))
        {
            for (uint32_t c = 0; c < buffer.numChannels; ++c)
                vQVL_currentSIMD->vFill(buffer.channels[c], T(0), n);
        }
    }
};
