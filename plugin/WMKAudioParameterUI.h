#pragma once

#include <atomic>

namespace juce
{

/**
    What the editor's controls poll on a parameter (the flag is written on any
    thread, taken on the message thread).
*/
class WMKAudioParameterUI
{
public:
    virtual ~WMKAudioParameterUI() = default;

    /**
        True once after each accepted value change: writes the current and the
        previous normalised value. False (and nothing written) when no change
        is waiting.
    */
    virtual bool takePendingUIChange(float* currentValue, float* previousValue) = 0;

    /** The current normalised value. */
    virtual float getNormalisedValue() = 0;

    /** Set by every accepted change, taken by takePendingUIChange. */
    std::atomic<bool> pendingUIChange{false};
};

} // namespace juce
