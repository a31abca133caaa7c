/*
 * Holds one parameter in plain units and converts at its edges. A normalised value enters through
 * setValue, storeValue snaps and stores it and raises the editor's flag, and then each link target
 * is called and reads the change from the source's lastLinkChange. Reads go back through one-entry
 * caches keyed by the plain value. Targets find a source only in linkSources, so
 * registerWithLinkTargets has to run before links take effect.
 */
#include "plugin/WMKAudioParameter.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/ParameterValueText.h"
#include "engine/host/QVLAbstractDSP.h"
#include "engine/host/QVLPublicDSP.h"
#include "definitions/WMKParameterDefinition.h"

#include <cmath>
#include <numeric>

namespace juce
{

namespace
{

int32_t stepCount(WMKParameterDefinition const& d)
{
    auto const steps = static_cast<int32_t>(d.steps);
    return steps < 2 ? 1 : steps;
}

/** Plain range of index for isValueAllowed; an index above 47 allows only 0. */
struct PlainRange
{
    float min;
    float max;
};

PlainRange plainRange(uint32_t index)
{
    if (index >= parameterDefinitions.size())
        return {0.0f, 0.0f};
    auto const& d = parameterDefinitions[index];
    return {d.minValue, d.maxValue};
}

/**
    The cached result for plain, computed and stored as one pair when the
    cache holds another plain value. Two racing refreshes only compute twice;
    a reader never sees the lanes of different writes.
*/
template <typename Compute>
float cached(std::atomic<WMKFloatPair>& cache, float plain, Compute compute)
{
    // A NaN plain value never equals the cached one, so it is computed afresh on each call.
    auto const pair = cache.load();
    if (pair.first == plain)
        return pair.second;
    float const result = compute(plain);
    cache.exchange({plain, result});
    return result;
}

/** A NaN on either side counts as a difference. */
bool differs(float a, float b)
{
    return !(a == b);
}

} // namespace

// The base class is initialised first and looks the index up with at(), so a bad index throws
// before any member is built. The caches start with the pair for the initial value, so the first
// reads hit.
WMKAudioParameter::WMKAudioParameter(String const& parameterId, uint32_t parameterIndex, float initialPlainValue)
    : AudioProcessorParameterWithID(ParameterID(parameterId, parameterDefinitions.at(parameterIndex).versionHint),
                                    String::fromUTF8(parameterDefinitions.at(parameterIndex).name)),
      index(parameterIndex),
      definitionDefault(parameterDefinitions.at(parameterIndex).defaultValue),
      numSteps(stepCount(parameterDefinitions.at(parameterIndex))),
      hiddenChoices(parameterDefinitions.at(parameterIndex).hiddenChoices),
      hasHiddenChoices(!hiddenChoices.empty()),
      referenceValue(initialPlainValue),
      automatable(parameterDefinitions.at(parameterIndex).automationKind != AutomationKind::notAutomatable),
      plainValue(initialPlainValue),
      audioSeenValue(initialPlainValue),
      snapCache(WMKFloatPair{initialPlainValue, snapParameterValue(parameterIndex, initialPlainValue)}),
      initialValuePair(WMKFloatPair{initialPlainValue, initialPlainValue}),
      normalisedCache(WMKFloatPair{initialPlainValue, plainToNormalised(parameterIndex, initialPlainValue)})
{
    key = parameterIndex;
    invertLinkedValue = parameterDefinitions.at(parameterIndex).invertLink == 1;
    float const normalisedInitial = plainToNormalised(parameterIndex, initialPlainValue);
    // Equal lanes mean "no change" to the switch branch of onLinkedParameterChanged.
    lastLinkChange.store({normalisedInitial, normalisedInitial});
}

float WMKAudioParameter::normalisedOf(float plain) const
{
    return cached(normalisedCache, plain, [this](float v) { return plainToNormalised(index, v); });
}

float WMKAudioParameter::getValue() const
{
    return normalisedOf(plainValue.load());
}

float WMKAudioParameter::getNormalisedValue()
{
    return getValue();
}

float WMKAudioParameter::getSnappedValue()
{
    return cached(snapCache, plainValue.load(), [this](float v) { return snapParameterValue(index, v); });
}

float WMKAudioParameter::storeValue(float normalisedValue)
{
    float const p = snapParameterValue(index, normalisedToPlain(index, normalisedValue));
    float const old = plainValue.exchange(p);
    // The previous value moves only on a real change: going 0.2, 0.5, 0.7 between two editor polls
    // leaves 0.5, not 0.2, as the value reported as previous.
    if (differs(p, old))
    {
        audioSeenValue.store(old);
        uiPreviousValue.store(old);
    }
    // Raised after the values are stored, so a poll that sees the flag also finds the new value.
    // It is raised for an unchanged value too.
    pendingUIChange.store(true);
    return old;
}

void WMKAudioParameter::setValue(float normalisedValue)
{
    if (!layoutEnabled.load() || !linkEnabled.load())
        return;
    float const old = storeValue(normalisedValue);
    if (linkTargets.empty())
        return;
    // Has to be stored before the loop, because the targets read it during the call. The first
    // lane is the value as passed in, before snapping.
    lastLinkChange.store({normalisedValue, old});
    for (auto const& [targetKey, target] : linkTargets)
        target->onLinkedParameterChanged(key);
}

float WMKAudioParameter::getDefaultValue() const
{
    // The result is clamped to 0 to 1; NaN fails both comparisons and gives 0.
    float const n = plainToNormalised(index, referenceValue.load());
    if (n >= 1.0f)
        return 1.0f;
    return n > 0.0f ? n : 0.0f;
}

int WMKAudioParameter::getNumSteps() const
{
    return numSteps;
}

bool WMKAudioParameter::isDiscrete() const
{
    return parameterDefinitions.at(index).automationKind == AutomationKind::discrete;
}

String WMKAudioParameter::getText(float normalisedValue, int) const
{
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return String::fromUTF8(::getText(index, normalisedValue).c_str());
}

float WMKAudioParameter::getValueForText(String const& text) const
{
    return ::getValueForText(index, text.toStdString());
}

String WMKAudioParameter::getDisplayText(int32_t language, float value) const
{
    return String::fromUTF8(::getDisplayText(index, language, value).c_str());
}

bool WMKAudioParameter::isAutomatable() const
{
    return automatable;
}

bool WMKAudioParameter::isMetaParameter() const
{
    return !linkTargets.empty();
}

bool WMKAudioParameter::takePendingUIChange(float* currentValue, float* previousValue)
{
    if (!pendingUIChange.exchange(false))
        return false;
    // Leaves the current value behind as the next "previous". Normalising the old value first and
    // the current one second also leaves the one-entry cache holding the value that getValue will
    // ask for next.
    float const previous = uiPreviousValue.exchange(plainValue.load());
    *previousValue = normalisedOf(previous);
    *currentValue = getValue();
    return true;
}

int32_t WMKAudioParameter::openGestureCount() const
{
    return std::accumulate(gestureCounts.begin(), gestureCounts.end(), 0,
                           [](int32_t sum, auto const& entry) { return sum + entry.second; });
}

void WMKAudioParameter::beginGestureForSource(int32_t source)
{
    // Counted before the increment: a pointer gesture finds 0 and tells the host, a keyboard
    // gesture joining it finds 1 and stays silent.
    int32_t const openBefore = openGestureCount();
    ++gestureCounts[source];
    if (openBefore == 0 && isAutomatable())
        beginChangeGesture();
}

void WMKAudioParameter::endGestureForSource(int32_t source)
{
    // An end without an open gesture stops here, so the host gets no unmatched end.
    if (gestureCounts.empty() || openGestureCount() <= 0)
        return;
    int32_t& count = gestureCounts[source];
    // Never drops below 0, so a surplus end from one source cannot cancel out a gesture another
    // source still holds.
    count = count >= 2 ? count - 1 : 0;
    if (openGestureCount() > 0)
        return;
    if (isAutomatable())
        endChangeGesture();
}

bool WMKAudioParameter::isValueAllowed(float v) const
{
    if (hasHiddenChoices)
    {
        // Only a rounded value that names a choice is looked up: converting a
        // negative, NaN or huge float to an unsigned integer is undefined, and
        // such values fail the range test below anyway.
        float const rounded = std::round(v);
        // With choice 1 hidden, 1.2 rounds to 1 and is refused.
        if (rounded >= 0.0f && rounded < static_cast<float>(hiddenChoices.size())
            && hiddenChoices[static_cast<std::size_t>(rounded)])
            return false;
    }
    // Matches exact floats only, without rounding.
    if (excludedValues.contains(v))
        return false;
    auto const range = plainRange(index);
    return v >= range.min && v <= range.max;
}

void WMKAudioParameter::registerWithLinkTargets()
{
    // Stored under this parameter's key, so running it again just rewrites the same entry.
    for (auto const& [targetKey, target] : linkTargets)
        target->linkSources[key] = this;
}

void WMKAudioParameter::onLinkedParameterChanged(uint32_t sourceKey)
{
    auto const found = linkSources.find(sourceKey);
    if (found == linkSources.end())
        return;
    WMKMetaParameter* const source = found->second;

    // The map is walked in ascending key order, so the lowest key wins when several sources share
    // a kind.
    auto firstSourceOfKind = [this](int32_t kind) -> WMKMetaParameter* {
        for (auto const& [k, p] : linkSources)
            if (p->linkKind == kind)
                return p;
        return nullptr;
    };
    // Works on the normalised lane: with inversion, 0.3 is taken over as 0.7.
    auto linkedValue = [this](WMKMetaParameter const* valueSource) {
        float const d = valueSource->lastLinkChange.load().first;
        return invertLinkedValue ? 1.0f - d : d;
    };

    switch (source->linkKind)
    {
    case engineHandled:
        // The lock keeps the host alive during the call; once it is gone the change is ignored.
        if (auto host = dspHost.lock())
            host->activeEngine().onParameterLink(this, source);
        return;
    case linkSwitch:
    {
        WMKMetaParameter const* const values = firstSourceOfKind(valueSource);
        auto const switchChange = source->lastLinkChange.load();
        if (values == nullptr || switchChange.first == switchChange.second)
            return;
        float const d = linkedValue(values);
        if (switchChange.first != 0.0f)
        {
            // Switch on: take the source's value, then shut out setValue. storeValue does not
            // notify this parameter's own targets or the listeners.
            storeValue(d);
            linkEnabled.store(false);
        }
        else
        {
            // Switch off: enabled again first, because setValue would otherwise return without
            // storing.
            linkEnabled.store(true);
            setValue(d);
            sendValueChangedMessageToListeners(d);
        }
        return;
    }
    case valueSource:
    {
        WMKMetaParameter const* const switchSource = firstSourceOfKind(linkSwitch);
        // Followed only while the switch is on. linkEnabled is then false and setValue would
        // refuse the value, hence storeValue.
        if (switchSource != nullptr && switchSource->lastLinkChange.load().first != 0.0f)
            storeValue(linkedValue(source));
        return;
    }
    default:
        return;
    }
}

void WMKAudioParameter::setValueFromLink(bool notifyHost, float normalisedValue)
{
    if (layoutEnabled.load() && linkEnabled.load())
    {
        // Spans both the change and the notification, so the host sees begin, value, end; inside a
        // gesture already open it adds no second begin.
        ScopedGesture gesture(this, 2);
        setValue(normalisedValue);
        if (notifyHost)
            sendValueChangedMessageToListeners(normalisedValue);
        return;
    }
    setValue(normalisedValue);
    if (notifyHost)
        sendValueChangedMessageToListeners(normalisedValue);
}

} // namespace juce
