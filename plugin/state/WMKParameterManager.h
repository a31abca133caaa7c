#pragma once

#include "plugin/state/ChangeAction.h"
#include "dsp/core/QVLChecked.h"
#include "plugin/state/StateSnapshot.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/WMKPresetSelection.h"
#include "engine/handover/WMKSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class WMKStateOwner;
class WMKUndoManager;

/**
    Turns what happens to the 48 parameters into undo history (message
    thread; parameter changes may also be reported on a host thread).

    Every user gesture becomes a ChangeAction of the values before and after;
    a whole-state change (an announced preset selection, a pasted preset
    link) becomes one action over all 48 values. Actions that changed nothing
    are dropped. A finished gesture opens a new undo step when the newest
    step is 500 ms old or older, on the undo manager's clock. It also holds
    the A/B comparison snapshots and republishes every change as a signal.
*/
class WMKParameterManager : public juce::AudioProcessorListener, public WMKSignals::Trackable
{
public:
    /** Listens to the owner's processor from the end of construction until destruction. */
    WMKParameterManager(WMKStateOwner& owner, WMKUndoManager* undoManager);
    ~WMKParameterManager() override;

    WMKParameterManager(WMKParameterManager const&) = delete;
    WMKParameterManager& operator=(WMKParameterManager const&) = delete;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged(juce::AudioProcessor*, juce::AudioProcessorListener::ChangeDetails const&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    /** The preset store that snapshots re-select presets in; may stay empty. */
    void setPresetController(std::weak_ptr<WMKPresetSelection> controller) { mPresetController = std::move(controller); }

    /** Starts a change of many parameters that is undone as one step; captures the values before it. */
    void beginStateChange(juce::String presetUuid);
    /** Captures the values after the change and hands the action to the undo manager. */
    void endStateChange(juce::String presetUuid);

    /** Captures the current state under key ("A" or "B"), replacing what was stored there. */
    void storeSnapshot(juce::String key, juce::String presetUuid);
    /**
        The compare command (copyToBoth false): stores the shown letter and
        recalls the other one when it holds something. The copy command
        (true): stores the current state as both. Returns the new letter,
        0 "A" or 1 "B". Never touches the undo history.
    */
    int switchABState(juce::String presetUuid, bool copyToBoth);

    /** The letter currently shown: 0 "A" or 1 "B". */
    int getCompareLetter() const noexcept { return mCompareLetter; }

    /**
        The parameters moved along with index while a gesture on it is open.
        Throws std::out_of_range("array::at") for 48 and above.
    */
    std::vector<QVLChecked<int>> getLinkedParameters(int index) const;

    /** A driven parameter's plain target under definition d's link, from the driving value a and its own value b. */
    static float linkTarget(WMKParameterDefinition const& d, float a, float b);

    /** (parameter index, normalised value) of every change of parameters 0 to 47, on the reporting thread. */
    WMKSignals::Signal<void(int, float)> parameterChanged;

private:
    float currentValue(int index) const;
    float currentPlainSnapped(int index) const;
    void writeValue(int index, float normalised);
    void recordAfterValue(int index);
    bool isUnchanged(ChangeAction const& action) const;
    void applyNewStepRule();
    void maintainLinks(int master, float normalised);

    WMKStateOwner& mProcessor;
    WMKUndoManager* mUndoManager;
    std::unique_ptr<ChangeAction> mPendingAction;
    std::map<std::string, std::shared_ptr<StateSnapshot>> mSnapshots;
    std::unordered_set<int> mOpenLinkedGestures;
    std::weak_ptr<WMKPresetSelection> mPresetController;
    int mCompareLetter = 0;
};
