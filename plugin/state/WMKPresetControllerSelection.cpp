/*
 * Makes an entry current, moves its values into the host parameters and tracks whether those still
 * match it. Selecting by uuid, restoring a selection and re-selecting after a load all go through
 * selectPreset, which has separate switches for announcing the change and for applying values.
 * mCurrentPreset and mModified are the shared state; here they are set before the signals that
 * report them, so a slot that asks the store gets the new answer.
 */
#include "plugin/state/WMKPresetController.h"

#include "definitions/ProductTables.h"
#include "plugin/WMKAudioParameter.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/WMKPluginState.h"

#include <algorithm>

bool WMKPresetController::selectPreset(unsigned index, bool announce, bool applyValues)
{
    if (mPresets.empty() || index >= mPresets.size())
        return false;
    // A modified current entry is not skipped: selecting it again with applyValues set brings its
    // stored values back.
    if (mCurrentPreset.isValid() && mCurrentPreset.get() == index && !mModified)
        return false;

    // Slots may reload the store while this runs, so the entry is kept by value.
    Preset const entry = mPresets[index];
    auto const previous = mCurrentPreset;
    mCurrentPreset = index;

    if (entry.sectionIndex < mSections.size() && !mSections[entry.sectionIndex].opened)
    {
        mSections[entry.sectionIndex].opened = true;
        sectionOpened.emit(entry.sectionIndex);
    }

    // With nothing current before, there is no earlier preset to name, so neither begin nor end is
    // emitted. The size check below covers a slot of sectionOpened that reloaded a shorter list;
    // an empty uuid is sent then.
    bool const announced = announce && previous.isValid();
    if (announced)
        presetChangeBegins.emit(previous.get() < mPresets.size() ? mPresets[previous.get()].uuid : juce::String());
    if (applyValues)
        applyPresetValues(entry);

    presetNameChanged.emit(entry.name, true);
    presetUuidChanged.emit(entry.uuid);
    presetIndexChanged.emit(index);
    if (announced)
        presetChangeEnds.emit(entry.uuid);
    return true;
}

void WMKPresetController::applyPresetValues(Preset const& entry)
{
    auto const locks = juce::readParameterLockStates(mProcessor.getPluginState());
    auto const parameters = mProcessor.getHostParameters();
    for (unsigned i = 0; i < WMKPresetRecords::kParameterCount; ++i)
    {
        if (locks[i] || i >= entry.values.size() || !entry.values[i].isValid())
            continue;
        auto const& definition = parameterDefinitions[i];
        float const lo = toNormalisedValue(static_cast<int>(i), definition.minValue);
        float const hi = toNormalisedValue(static_cast<int>(i), definition.maxValue);
        // std::clamp requires that lo does not exceed hi, so the conversion must not fall from
        // minValue to maxValue. With hi at 1, a stored 1.2 is applied as 1.
        float const value = std::clamp(entry.values[i].get(), lo, hi);
        if (i < parameters.size() && parameters[i] != nullptr)
        {
            parameters[i]->setValue(value);
            parameters[i]->sendValueChangedMessageToListeners(value);
        }
    }
    // Cleared after the loop and without comparing, so whatever slots made of the flag while
    // single values arrived is overwritten.
    mModified = false;
    modifiedChanged.emit(false);
}

bool WMKPresetController::selectPresetByUuid(std::string const& uuid)
{
    auto const index = findPresetIndex(juce::String::fromUTF8(uuid.data(), static_cast<int>(uuid.size())));
    return selectPreset(index.get(), true, true);
}

// Leaves the parameters alone and takes the flag from the caller instead of comparing values.
// selectPreset returns early when the entry is already current and unmodified, so name and uuid
// are emitted here in any case. An unknown uuid changes nothing.
void WMKPresetController::restorePresetSelection(juce::String uuid, bool modifiedFlag)
{
    auto const index = findPresetIndex(uuid);
    if (!index.isValid())
        return;
    Preset const entry = mPresets[index.get()];
    selectPreset(index.get(), false, false);
    mModified = modifiedFlag;
    modifiedChanged.emit(modifiedFlag);
    presetNameChanged.emit(entry.name, false);
    presetUuidChanged.emit(entry.uuid);
}

void WMKPresetController::restoreModifiedFlag(bool modified)
{
    if (modified == mModified)
        return;
    mModified = modified;
    modifiedChanged.emit(modified);
}

void WMKPresetController::setSectionOpened(unsigned sectionIndex, bool opened)
{
    if (sectionIndex < mSections.size())
        mSections[sectionIndex].opened = opened;
}

// With duplicate uuids the first entry wins. Calling get() on the invalid result throws, which is
// how selectPresetByUuid and getPresetNote report an unknown uuid.
QVLChecked<unsigned> WMKPresetController::findPresetIndex(juce::String const& uuid) const
{
    for (unsigned i = 0; i < mPresets.size(); ++i)
    {
        if (mPresets[i].uuid == uuid)
            return i;
    }
    return {};
}

QVLChecked<juce::String> WMKPresetController::getPresetName(juce::String const& uuid) const
{
    auto const index = findPresetIndex(uuid);
    if (!index.isValid() || mPresets[index.get()].name.isEmpty())
        return juce::String("None");
    return mPresets[index.get()].name;
}

QVLChecked<juce::String> WMKPresetController::getPresetNote(juce::String const& uuid) const
{
    return mPresets[findPresetIndex(uuid).get()].note;
}

juce::String WMKPresetController::getLastPresetUuid() const
{
    auto const recorded = mProcessor.getPluginState().getLastPresetRecorded();
    return recorded.isEmpty() ? juce::String(defaultPresetUuid) : recorded;
}

juce::String WMKPresetController::getLastPresetName() const
{
    auto const index = findPresetIndex(mProcessor.getPluginState().getLastPresetRecorded());
    return index.isValid() ? mPresets[index.get()].name : juce::String();
}

bool WMKPresetController::isParameterModified(unsigned index, float normalisedValue) const
{
    // Parameter 0 never counts as modified, and nothing does while no entry is current.
    if (index == 0 || !mCurrentPreset.isValid() || mCurrentPreset.get() >= mPresets.size())
        return false;
    auto const& stored = mPresets[mCurrentPreset.get()].values;
    if (index >= stored.size() || !stored[index].isValid())
        return false;
    // Both sides on the step grid: values that land on one grid point are equal.
    return !(toPlainValue(index, normalisedValue) == toPlainValue(index, stored[index].get()));
}

// Tests the changed parameter first, since one difference is enough. If parameter 5 returns to its
// stored value while 7 still differs, the first test is false, the scan finds 7, and the flag
// stays true without a signal.
void WMKPresetController::updateModifiedState(QVLChecked<unsigned> changedIndex, QVLChecked<float> changedValue)
{
    bool modified = changedIndex.isValid() && changedValue.isValid()
                    && isParameterModified(changedIndex.get(), changedValue.get());
    if (!modified)
    {
        auto const parameters = mProcessor.getHostParameters();
        for (std::size_t i = 0; i < std::min<std::size_t>(parameters.size(), WMKPresetRecords::kParameterCount); ++i)
        {
            auto* const parameter = parameters[i];
            if (parameter == nullptr)
                continue;
            auto const parameterIndex = static_cast<unsigned>(parameter->getParameterIndex());
            if (changedIndex.isValid() && changedIndex.get() == parameterIndex)
                continue;
            if (isParameterModified(parameterIndex, parameter->getValue()))
            {
                modified = true;
                break;
            }
        }
    }
    bool const changed = modified != mModified;
    mModified = modified;
    if (changed)
        modifiedChanged.emit(modified);
}
