/*
 * Turns parameter gestures into undoable steps and keeps linked parameters consistent. As a
 * listener on the processor it opens a pending action at the first gesture begin, adjusts links on
 * changes while the gesture is open, and hands the action to the undo manager once as many
 * after-values as before-values are recorded, unless nothing changed. Whole-state changes use the
 * same pending action, so beginStateChange must come before the change and endStateChange after
 * it. The A/B comparison stores and applies snapshots without creating an undo action.
 */
#include "plugin/state/WMKParameterManager.h"

#include "definitions/ParameterValueMapping.h"
#include "plugin/WMKAudioParameter.h"
#include "plugin/state/WMKStateOwner.h"
#include "plugin/state/WMKUndoManager.h"

#include <algorithm>

namespace
{

/** Parameters 0 to 47 exist; everything else is ignored. */
bool isParameterIndex(int index)
{
    return index >= 0 && index < static_cast<int>(WMKStateOwner::kNumParameters);
}

/** The first entry of index in a snapshot, or null. */
StateSnapshot::Entry* findEntry(StateSnapshot& snapshot, int index)
{
    auto const found = std::find_if(snapshot.values.begin(), snapshot.values.end(),
                                    [index](auto const& entry) { return entry.index == index; });
    return found == snapshot.values.end() ? nullptr : &*found;
}

} // namespace

WMKParameterManager::WMKParameterManager(WMKStateOwner& owner, WMKUndoManager* undoManager)
    : mProcessor(owner), mUndoManager(undoManager)
{
    mOpenLinkedGestures.max_load_factor(1.0f);
    mOpenLinkedGestures.reserve(10);
    mProcessor.getAudioProcessor().addListener(this);
}

WMKParameterManager::~WMKParameterManager()
{
    // Without this the processor would go on calling a destroyed listener.
    mProcessor.getAudioProcessor().removeListener(this);
}

float WMKParameterManager::currentValue(int index) const
{
    return mProcessor.getHostParameters()[static_cast<std::size_t>(index)]->getValue();
}

float WMKParameterManager::currentPlainSnapped(int index) const
{
    auto const i = static_cast<uint32_t>(index);
    return snapParameterValue(i, normalisedToPlain(i, currentValue(index)));
}

void WMKParameterManager::writeValue(int index, float normalised)
{
    auto* const parameter = mProcessor.getHostParameters()[static_cast<std::size_t>(index)];
    // setValue by itself notifies no listener, so the change is sent as well, without a gesture of
    // its own.
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(normalised);
}

void WMKParameterManager::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (!isParameterIndex(index))
        return;
    if (!mPendingAction)
    {
        mPendingAction = std::make_unique<ChangeAction>(&mProcessor, mPresetController);
        mPendingAction->before.modified = StateSnapshot::currentModifiedFlag(mPresetController);
    }
    auto& before = mPendingAction->before.values;
    before.push_back({index, currentValue(index)});
    for (auto const& link : getLinkedParameters(index))
    {
        int const linked = link.get();
        // maintainLinks may move a linked parameter during the gesture, so its old value is kept
        // for undo too.
        before.push_back({linked, currentValue(linked)});
        mOpenLinkedGestures.insert(index);
    }
}

void WMKParameterManager::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue)
{
    if (!isParameterIndex(index))
        return;
    parameterChanged.emit(index, newValue);
    // Outside a gesture links are not enforced, so values recalled from a snapshot do not correct
    // one another.
    if (mOpenLinkedGestures.contains(index))
        maintainLinks(index, newValue);
}

void WMKParameterManager::recordAfterValue(int index)
{
    float const value = currentValue(index);
    // Overwriting keeps one entry per index, with the latest value, when gestures repeat or
    // overlap.
    if (auto* const entry = findEntry(mPendingAction->after, index))
        entry->value = value;
    else
        mPendingAction->after.values.push_back({index, value});
}

void WMKParameterManager::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (!isParameterIndex(index) || !mPendingAction || findEntry(mPendingAction->before, index) == nullptr)
        return;
    recordAfterValue(index);
    if (mOpenLinkedGestures.contains(index))
    {
        for (auto const& link : getLinkedParameters(index))
            recordAfterValue(link.get());
        mOpenLinkedGestures.erase(index);
    }
    // Say two unlinked parameters are dragged together: before holds 2 entries, after holds 1 when
    // the first is released, so the action waits for the second.
    if (mPendingAction->after.values.size() != mPendingAction->before.values.size())
        return;
    if (isUnchanged(*mPendingAction))
    {
        mPendingAction.reset();
        return;
    }
    mPendingAction->after.modified = StateSnapshot::currentModifiedFlag(mPresetController);
    if (mPendingAction->before.presetUuid.isEmpty())
        applyNewStepRule();
    // release empties mPendingAction, so the next gesture begins a new action.
    mUndoManager->addAction(mPendingAction.release(), false);
}

bool WMKParameterManager::isUnchanged(ChangeAction const& action) const
{
    auto const& before = action.before.values;
    auto const& after = action.after.values;
    bool const sameEntries = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                        [](auto const& a, auto const& b) { return a.index == b.index && a.value == b.value; });
    return sameEntries && action.before.presetUuid == action.after.presetUuid;
}

void WMKParameterManager::applyNewStepRule()
{
    int64_t const now = mUndoManager->now();
    int64_t then = 0;
    if (mUndoManager->mCurrentIndex > 0 && !mUndoManager->mActionSets.empty())
        then = mUndoManager->mActionSets[mUndoManager->mCurrentIndex - 1]->creationTime;
    // A gap of 300 gives 0.3 and leaves the flag as it is; 500 gives 0.5 and asks for a new set.
    if (static_cast<double>(now - then) * 0.001 >= 0.5)
        mUndoManager->mStartNewSet = true;
}

void WMKParameterManager::beginStateChange(juce::String presetUuid)
{
    mUndoManager->mStartNewSet = true;
    mPendingAction = std::make_unique<ChangeAction>(&mProcessor, mPresetController);
    mPendingAction->before.capture(std::move(presetUuid));
}

void WMKParameterManager::endStateChange(juce::String presetUuid)
{
    if (!mPendingAction)
        return;
    // No comparison with before is made, so even a change without effect is recorded.
    mPendingAction->after.capture(std::move(presetUuid));
    mUndoManager->addAction(mPendingAction.release(), false);
}

void WMKParameterManager::storeSnapshot(juce::String key, juce::String presetUuid)
{
    auto snapshot = std::make_shared<StateSnapshot>(&mProcessor, mPresetController);
    snapshot->capture(std::move(presetUuid));
    mSnapshots[key.toStdString()] = std::move(snapshot);
}

int WMKParameterManager::switchABState(juce::String presetUuid, bool copyToBoth)
{
    int const old = mCompareLetter;
    // From A (0) the letter becomes 1: the present state goes into A and B is recalled. If B was
    // never stored, the parameters stay as they are.
    mCompareLetter = old == 0 ? 1 : 0;
    if (copyToBoth)
    {
        storeSnapshot("A", presetUuid);
        storeSnapshot("B", presetUuid);
        return mCompareLetter;
    }
    storeSnapshot(old == 0 ? "A" : "B", presetUuid);
    auto const recalled = mSnapshots.find(mCompareLetter == 0 ? "A" : "B");
    if (recalled != mSnapshots.end())
    {
        // Keep the snapshot alive while it applies, whatever its slots do.
        std::shared_ptr<StateSnapshot> const snapshot = recalled->second;
        snapshot->apply();
    }
    return mCompareLetter;
}

std::vector<QVLChecked<int>> WMKParameterManager::getLinkedParameters(int index) const
{
    WMKParameterDefinition const d = parameterDefinitions.at(static_cast<std::size_t>(index));
    // The first kind of link found wins; a parameter without links gives an empty list.
    if (d.linkMaster != -1)
        return {QVLChecked<int>(d.linkMaster)};
    if (d.pairedIndex != -1)
        return {QVLChecked<int>(d.pairedIndex)};
    std::vector<QVLChecked<int>> linked;
    linked.reserve(d.linkedParameters.size());
    for (int32_t l : d.linkedParameters)
        linked.emplace_back(l);
    return linked;
}

float WMKParameterManager::linkTarget(WMKParameterDefinition const& d, float a, float b)
{
    // A switch at 1 forces the other value to 0, else leaves it.
    if (!d.linkedParameters.empty())
        return a == 1.0f ? 0.0f : b;
    // An upper limit: with ratio 0.5 and a = 100, b = 80 becomes 50 and b = 30 stays.
    if (d.linkMaster != -1)
        return std::min(b, d.linkRatio * a);
    // A lower limit: with ratio 2 and a = 100, b = 150 becomes 200 and b = 250 stays.
    if (d.pairedIndex != -1)
        return std::max(b, d.linkRatio * a);
    return 0.0f;
}

void WMKParameterManager::maintainLinks(int master, float normalised)
{
    auto const m = static_cast<uint32_t>(master);
    float const vM = snapParameterValue(m, normalisedToPlain(m, normalised));
    WMKParameterDefinition const masterDefinition = parameterDefinitions.at(m);
    for (auto const& link : getLinkedParameters(master))
    {
        int const linked = link.get();
        auto const l = static_cast<uint32_t>(linked);
        float const vL = currentPlainSnapped(linked);
        // Both sides are snapped to the step grid, so the exact comparison below does not take an
        // off-grid target for a change.
        float const tL = snapParameterValue(l, linkTarget(masterDefinition, vM, vL));
        if (tL != vL)
        {
            writeValue(linked, plainToNormalised(l, tL));
            continue;
        }
        // Reached only when the linked value already fits: now the linked parameter's own rule is
        // applied to the moved one, which may be pushed back.
        float const tM = snapParameterValue(m, linkTarget(parameterDefinitions.at(l), vL, vM));
        if (tM != vM)
            writeValue(master, plainToNormalised(m, tM));
    }
}
