#pragma once

#include "plugin/WMKAudioParameterUI.h"
#include "plugin/WMKMetaParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

namespace juce
{

/**
    One of the 48 parameters as the host sees it (values on any thread through
    atomics; gestures, text and link wiring on the message thread).

    The value is kept in plain units, always snapped to the parameter's grid
    and range, and reported to the host normalised. setValue never notifies
    anyone by itself: a caller that must tell the host follows it with
    sendValueChangedMessageToListeners. Gestures are counted per source (0
    pointer, 1 keyboard, 2 programmatic) so that the host sees one gesture
    while any source holds one.
*/
class WMKAudioParameter : public AudioProcessorParameterWithID, public WMKAudioParameterUI, public WMKMetaParameter
{
public:
    /**
        The parameter at position index (0 to 47) with its JUCE id (the index
        text, letter-prefixed in LV2 builds) and its initial plain value. Name,
        version hint, steps, hidden choices and automation come from the
        parameter's definition; an index above 47 throws
        std::out_of_range("array::at").
    */
    WMKAudioParameter(String const& parameterId, uint32_t index, float initialPlainValue);

    float getValue() const override;
    void setValue(float normalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(String const& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    bool takePendingUIChange(float* currentValue, float* previousValue) override;
    float getNormalisedValue() override;

    void onLinkedParameterChanged(uint32_t sourceKey) override;
    void setValueFromLink(bool notifyHost, float normalisedValue) override;

    /** Opens a gesture of source; the host sees a begin only when no source had one open. */
    void beginGestureForSource(int32_t source);
    /** Closes a gesture of source; the host sees an end only when the last open gesture closes. */
    void endGestureForSource(int32_t source);

    /** Closes a gesture of its source when it goes out of scope, also when the change in between throws. */
    struct ScopedGesture
    {
        ScopedGesture(WMKAudioParameter* p, int32_t s) : parameter(p), source(s) { parameter->beginGestureForSource(source); }
        ~ScopedGesture() { parameter->endGestureForSource(source); }
        ScopedGesture(ScopedGesture const&) = delete;
        ScopedGesture& operator=(ScopedGesture const&) = delete;

        WMKAudioParameter* parameter;
        int32_t source;
    };

    /** Whether plainValue may be offered or set: not a hidden choice, not excluded, inside the range. */
    bool isValueAllowed(float plainValue) const;

    /** The text a control or a visual-panel handle shows for a plain value, in the given language. */
    String getDisplayText(int32_t language, float plainValue) const;

    /** Registers this parameter with each of its link targets; run once after all parameters exist. */
    void registerWithLinkTargets();

    /** The current plain value snapped, through snapCache (cheap while the value does not change). */
    float getSnappedValue();

    /** Open gestures per source; sources 0, 1 and 2 exist from construction. Message thread. */
    std::map<int32_t, int32_t> gestureCounts{{0, 0}, {1, 0}, {2, 0}};
    /** Set by block processing when a MIDI-learned message changed the value; taken on the message thread. */
    std::atomic<bool> midiChangePending{false};
    /** The parameter index 0 to 47, given at construction. */
    uint32_t const index;
    float const definitionDefault;
    int32_t const numSteps;
    std::vector<bool> const hiddenChoices;
    bool const hasHiddenChoices;
    /** Plain value given to the host as the default; replaced when the favourite preset changes. */
    std::atomic<float> referenceValue;
    /** Plain values refused by isValueAllowed; rebuilt by each preparation. */
    std::unordered_set<float> excludedValues;
    bool const automatable;
    /** Preparation's layout rules clear it; setValue ignores values meanwhile. */
    std::atomic<bool> layoutEnabled{true};
    std::atomic<bool> hidden{false};
    /** The current value in plain units, always snapped. */
    std::atomic<float> plainValue;
    /** What block processing last took, for parameters whose definition's valueMode is 1. */
    std::atomic<float> audioSeenValue;
    /** The plain value the next takePendingUIChange reports as previous. */
    std::atomic<float> uiPreviousValue{0.0f};
    /** {plain, snapParameterValue(index, plain)}. */
    std::atomic<WMKFloatPair> snapCache;
    /** Both lanes hold the initial plain value. */
    std::atomic<WMKFloatPair> initialValuePair;
    /** {plain, plainToNormalised(index, plain)}. */
    mutable std::atomic<WMKFloatPair> normalisedCache;

private:
    /** setValue's steps after the enable checks: store, remember the previous value, flag the editor. */
    float storeValue(float normalisedValue);
    float normalisedOf(float plain) const;
    int32_t openGestureCount() const;
};

} // namespace juce
