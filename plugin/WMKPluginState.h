#pragma once

#include "plugin/MidiMapTypes.h"
#include "dsp/core/QVLChecked.h"
#include "engine/handover/WMKSignals.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <mutex>

namespace juce
{

/**
    The processor's properties that are not parameter values (message thread
    only): the last recorded preset, the version that created the instance
    and the parameter locks, kept as text attributes of one "PluginState"
    element that the saved state carries.
*/
class WMKPluginState : public WMKSignals::Trackable
{
public:
    static constexpr std::size_t kNumLocks = 48;
    using LockStates = std::array<bool, kNumLocks>;

    /** "LastPresetRecorded" empty, "InstantiationVersion" the product version, all 48 locks off. */
    WMKPluginState();

    /** Records the uuid of the preset the preset store announced as selected. */
    void setLastPresetRecorded(String const& uuid);
    /** The recorded uuid; empty when none was recorded. */
    String getLastPresetRecorded() const;

    /** Stores the 48 lock flags (index order, true = locked) as a compact JSON object. */
    void setParameterLockStates(LockStates const& locked);

    /** The attributes, in the order they were first set. */
    XmlElement const& getStateElement() const { return mState; }
    XmlElement& getStateElement() { return mState; }

    /** Emitted after a restore has replaced the state element. */
    WMKSignals::Signal<void()> stateReplaced;

    /** The MIDI-learn bindings stored in "MidiMap", parsed once and then cached (see midiMapFromJson). */
    MidiMap getMidiMap();
    /** Stores the bindings as "MidiMap" text and makes them the cache; announces nothing. */
    void setMidiMap(MidiMap const& map);

    /** A deep copy of the element, for a saved state taken on any thread. */
    XmlElement copyStateElement() const;
    /** Replaces the element by a copy of incoming and forgets the cached MIDI map. */
    void replaceStateElement(XmlElement const& incoming);

    /**
        Guards the element and the MIDI-map cache: a host may save the state on
        its own thread while the message thread writes a property. Never taken
        on the audio thread. Writers through getStateElement hold it.
    */
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(mMutex); }

private:
    XmlElement mState{"PluginState"};
    QVLChecked<MidiMap> mMidiMapCache;
    mutable std::mutex mMutex;
};

/**
    The 48 lock flags of "ParameterLockStates". Tolerant: all unlocked when
    the text is absent, empty, not JSON or not an object; otherwise flags are
    read from the keys "0" to "47" until the first key that is missing or not
    a boolean, and the rest stay unlocked.
*/
WMKPluginState::LockStates readParameterLockStates(WMKPluginState const& state);

} // namespace juce
