/*
 * Holds the state shared by the parameter widgets: enablement, locking, dimming, the displayed
 * value and the display settings. Setters stage painter data through the painter's data mover,
 * then either start an animation or raise mNeedsRepaint. The periodic updateAnimations picks both
 * up, advances the dimming fade, lets the derived kind refresh its data through updatePainterData
 * and marks the painter dirty. mPainterDataDirty is a separate signal, telling a kind that its
 * value text is stale.
 */
#include "ui/controls/WMKControl.h"

#include "definitions/DefinitionTables.h"
#include "dsp/core/QVLGuarded.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace control_detail
{
/** The interface language codes of indices 0 to 12. */
constexpr const char* languageCodes[] = {"en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};

/** A definition text (Latin-1 bytes) as a string. */
juce::String latin1Text(const char* text)
{
    // Latin-1 bytes equal their Unicode code points, so byte 0xE9 becomes U+00E9. Reading them as
    // unsigned keeps bytes above 0x7F from turning negative. A null pointer gives an empty string.
    juce::String result;
    for (auto const* p = reinterpret_cast<unsigned char const*>(text); p != nullptr && *p != 0; ++p)
        result += static_cast<juce::juce_wchar>(*p);
    return result;
}

/** A colour channel 0..1 to the nearest 8-bit level, back to 0..1. */
float channelLevel(float channel)
{
    // For example, 0.5 scales to 127.5, rounds to 128 in the default rounding mode and returns as
    // about 0.502.
    float const clamped = std::clamp(channel, 0.0f, 1.0f);
    return std::nearbyint(clamped * 255.0f) / 255.0f;
}

/** The longest accepted tap interval of a record, in seconds. */
double longestTapInterval(WMKParameterDefinition const& definition)
{
    // A hertz record with factor 1 and minimum 0.5 gives 2 s, and with the 20 % margin 2.4 s. A
    // milliseconds record with maximum 2000 and factor 1000 gives the same. Other styles start at
    // 5 s, and the cap holds every result to at most 5 s.
    double x = 5.0;
    if (definition.valueStyle == ValueStyle::hertz || static_cast<int32_t>(definition.valueStyle) == 6)
        x = static_cast<double>(definition.tapFactor) / static_cast<double>(definition.minValue);
    else if (definition.valueStyle == ValueStyle::milliseconds)
        x = static_cast<double>(definition.maxValue) / static_cast<double>(definition.tapFactor);
    return std::min(1.2 * x, 5.0);
}
/** Stages one flag of a control's painter data and publishes it when it changed; true then. */
bool stageFlag(QVLDataMover<WMKControl::Painter::Data>& mover, bool WMKControl::Painter::Data::*flag, bool value)
{
    // An unchanged flag returns before a write is opened, so callers start animations or repaints
    // only on a real change.
    if (mover.staged().*flag == value)
        return false;
    auto const write = mover.write();
    write.value->*flag = value;
    return true;
}
} // namespace control_detail

template <typename Edit>
void WMKControl::editPainterData(Edit&& edit)
{
    auto const write = mPainter->mDataMover.write();
    edit(*write.value);
}

void WMKControl::EntryText::set(juce::String const& newText)
{
    // Equal text stops here, so a callback that sets the same text again does not recurse. The new
    // text is stored before the callback runs.
    if (newText == text)
        return;
    text = newText;
    if (onChange)
        onChange(text);
}

// The parameter must not be null, since the body reads it at once. The environment is read by the
// key handler base first and moved into mEnvironment last.
WMKControl::WMKControl(juce::WMKAudioParameter* parameter, std::uint32_t index, ControlOptions options,
                       Environment environment)
    : WMKFocusRing(static_cast<std::int32_t>(index)),
      WMKKeyHandler(environment.wallClock, environment.keyIsDown),
      mDrawing(juce::WMDrawingJSON::getShared()),
      mParameter(parameter),
      mIndex(index),
      mOptions(options),
      mDefinition(parameterDefinitions.at(index)),
      mEnvironment(std::move(environment))
{
    // Edits a copy of the current ring, so that the fields not set here keep their values.
    auto ring = *getFocusRing();
    ring.dashOn = 32.0f;
    ring.dashOff = 3.0f;
    setFocusRing(ring);

    auto const style = static_cast<std::int32_t>(mDefinition.valueStyle);
    mIsSketch = mDefinition.controlKind == ControlKind::sketch;
    mBipolar = mDefinition.automationKind == AutomationKind::continuous && mDefinition.minValue < 0.0f;
    mFractionEntry = style == 8 || style == 13 || (style == 5 && mDefinition.scaleKind != 1);
    mValue = mParameter->getValue();
    // The virtual call is resolved when the text changes, so a derived kind's override is reached
    // although only the base exists at this point.
    mEntryText.onChange = [this](juce::String text) { setEntryText(std::move(text)); };

    // Collects the parameters this control depends on. If record 3 lists this index among its
    // dependants and 3 is not one of this record's exceptions, mRelatedActive gets an entry for 3.
    if (mDefinition.followsInactivity == 1)
        for (std::uint32_t i = 0; i < 48; ++i)
        {
            auto const& exceptions = mDefinition.followExceptions;
            auto const& dependants = parameterDefinitions[i].dependants;
            bool const excepted = std::find(exceptions.begin(), exceptions.end(), i) != exceptions.end();
            bool const related = std::find(dependants.begin(), dependants.end(), mIndex) != dependants.end();
            if (!excepted && related)
                mRelatedActive[i] = true;
        }

    // Without the tap option mTapState stays null, and so does the result of getTapState().
    if (mOptions.tapTempo)
    {
        mTapState = std::make_unique<TapState>();
        mTapState->longestInterval = control_detail::longestTapInterval(mDefinition);
    }

    addKeyListener(this);
    swallowRepeats = mOptions.swallowKeyRepeats;
    setTooltipText(control_detail::latin1Text(mDefinition.name));

    mPainter = std::make_shared<Painter>(*this, 7, &parameterDefinitions[index], mValue.load());
    setPainter(mPainter);
    mPainter->animations[tapAnimation].setDuration(90.0f);

    for (auto& flag : mInactiveFlags)
        flag = false;
    setWantsKeyboardFocus(true);
    markPainterDirty();
    mPainterDataDirty = true;
}

WMKControl::~WMKControl()
{
    // The listener list holds a raw pointer to this object, so the registration from the
    // constructor must be undone.
    removeKeyListener(this);
}

void WMKControl::updateFromParameterState()
{
    // The link flag counts only while the layout flag is set; if either is off, the control is
    // disabled.
    bool const enabled = mParameter->layoutEnabled.load();
    mLinkFree = enabled && mParameter->linkEnabled.load();
    setEnabled(mLinkFree.load());

    // Read back instead of reusing mLinkFree, because a JUCE component also counts as disabled
    // when a parent is.
    bool const disabled = !isEnabled();
    if (mInactiveFlags[mIndex].exchange(disabled) != disabled)
        updateInactiveState();

    // The same two exclusions guard setLocked; keep them in step, or a control could show a lock
    // it does not offer.
    bool const lockable = mDefinition.index != 0 && mDefinition.valueMode != 1;
    if (control_detail::stageFlag(mPainter->mDataMover, &Painter::Data::lockable, lockable))
        mNeedsRepaint = true;
}

void WMKControl::updateInactiveState()
{
    bool inactive = false;
    if (mDefinition.followsInactivity != 1)
    {
        // A control that does not follow others is inactive as soon as one of the 48 flags is
        // raised.
        inactive = std::any_of(mInactiveFlags.begin(), mInactiveFlags.end(), [](auto const& f) { return f.load(); });
    }
    else
    {
        // Entries outside 0 to 47 are ignored, which keeps the array access in range.
        bool const blocked = std::any_of(mDefinition.followExceptions.begin(), mDefinition.followExceptions.end(),
                                         [this](std::int32_t i) { return i >= 0 && i < 48 && mInactiveFlags[i].load(); });
        // One active related parameter is enough. With entries 3 and 9, raising flag 3 alone
        // leaves the control active; raising both dims it. With no entries at all the control is
        // inactive.
        bool const anyRelatedActive =
            std::any_of(mRelatedActive.begin(), mRelatedActive.end(), [this](auto const& entry) {
                return entry.second.load() && entry.first < 48 && !mInactiveFlags[entry.first].load();
            });
        inactive = mInactiveFlags[mIndex].load() || blocked || !anyRelatedActive;
    }
    // Only a change starts the fade, so repeated calls with the same result do not restart it.
    if (mInactive.exchange(inactive) != inactive)
        mPainter->animations[inactiveAnimation].start();
}

void WMKControl::setLocked(bool locked)
{
    if (mDefinition.index == 0 || mDefinition.valueMode == 1)
        return;
    if (control_detail::stageFlag(mPainter->mDataMover, &Painter::Data::locked, locked))
        mNeedsRepaint = true;
}

void WMKControl::setCoveredByModal(bool covered)
{
    // The running animation gets the next tick past its early exit, so mNeedsRepaint is not needed
    // here.
    if (control_detail::stageFlag(mPainter->mDataMover, &Painter::Data::covered, covered))
        mPainter->animations[coveredAnimation].start();
}

bool WMKControl::setDisplayedValue(float normalised)
{
    float const current = mValue.load();
    if (normalised == current && !std::isnan(normalised))
        return false;
    // Stored before valueChanged() is called, so an override that reads mValue sees the new value.
    mValue = normalised;
    editPainterData([&](Painter::Data& data) { data.value = normalised; });
    mPainter->animations[valueAnimation].start();
    valueChanged();
    markPainterDirty();
    mPainterDataDirty = true;
    return true;
}

void WMKControl::applyDisplaySettings(DisplaySettings settings, bool hoverMarkers)
{
    // The range check keeps the index inside the 13 codes; index 2, for instance, looks up "ja".
    if (settings.language >= 0 && settings.language <= 12)
    {
        auto const found = mDefinition.languageOffsets.find(control_detail::languageCodes[settings.language]);
        if (found != mDefinition.languageOffsets.end())
            setTransform(juce::AffineTransform::translation(found->second.x, found->second.y));
    }
    else
    {
        auto const found = mDefinition.languageOffsets.find("");
        if (found != mDefinition.languageOffsets.end())
            setTransform(juce::AffineTransform::translation(found->second.x, found->second.y));
    }
    editPainterData([&](Painter::Data& data) {
        data.language = settings.language;
        data.theme = settings.theme;
        data.hoverMarkers = hoverMarkers;
        // Cleared here because setHovered ignores the pointer while markers are off, so a later
        // exit would not reset it.
        if (!hoverMarkers)
            data.hovered = false;
    });
    mPainter->mNeedsRebuild = true;
    markPainterDirty();
    mPainterDataDirty = true;
    // Also makes the next tick recolour the focus ring, whose colour depends on the theme.
    mNeedsRepaint = true;
}

void WMKControl::setHovered(bool hovered)
{
    bool shown = false;
    editPainterData([&](Painter::Data& data) {
        shown = data.hoverMarkers;
        if (shown)
            data.hovered = hovered;
    });
    if (shown)
    {
        mPainter->animations[hoverAnimation].start();
        mNeedsRepaint = true;
    }
}

void WMKControl::setVisible(bool v)
{
    // The request is kept apart from the parameter's hidden flag. That flag is read only during
    // this call, so a change to it takes effect when setVisible is called again.
    mRequestedVisible = v;
    juce::Component::setVisible(v && !mParameter->hidden.load());
}

bool WMKControl::updateAnimations(bool force)
{
    // Returning before the exchange below leaves mNeedsRepaint raised, so a control that is not
    // shown keeps its pending repaint.
    if (!force && !isShownInTree(*this))
        return false;
    auto& animations = mPainter->animations;
    // Cleared before the work starts, so a request raised during this tick survives until the next
    // one.
    bool const repaint = mNeedsRepaint.exchange(false);
    auto& inactiveFade = animations[inactiveAnimation];
    if (repaint || force || inactiveFade.running.load())
    {
        // The factor is the share of the remaining distance that is kept. Fading from 0 to 1 with
        // factor 0.8 gives 1 + 0.8 * (0 - 1) = 0.2, then 0.36. Once progress reaches 1 the value
        // snaps to the target.
        float const target = mInactive.load() ? 1.0f : 0.0f;
        bool const easing = inactiveFade.running.load() && inactiveFade.progress.load() != 1.0f;
        float const factor = inactiveFade.factor.load();
        editPainterData([&](Painter::Data& data) {
            data.inactive = easing ? target + factor * (data.inactive - target) : target;
            updateFocusRingColour(data.theme);
        });
    }
    if (animations[coveredAnimation].running.load())
    {
        // Kinds that cache drawings (the toggle's state labels) bake the covered state into them.
        mPainter->mNeedsRebuild = true;
        markPainterDirty();
        mPainterDataDirty = true;
    }
    if (mOptions.entryMode == entryTypeAhead && mTypeAheadPending
        && mEnvironment.steadyClock() - mTypeAheadTime > kTypeAheadTimeout)
    {
        // Cleared before committing, so an entry whose commit throws is not tried again on every
        // tick.
        mTypeAheadPending = false;
        runGuarded([this] { commitEntry(); });
    }

    // Evaluated after the type-ahead commit, so an animation that the commit started counts in
    // this same tick.
    bool const anyRunning =
        std::any_of(animations.begin(), animations.end(), [](auto const& a) { return a.running.load(); });
    // Typed text keeps the tick redrawing with no animation running, so that the caret's blink
    // phase can show.
    bool const typing = mOptions.entryMode != entryNone && mOptions.entryMode != entryTypeAhead
                        && mEntryText.text.isNotEmpty();
    if (!anyRunning && !repaint && !force && !typing)
        return false;

    updatePainterData();
    markPainterDirty();
    for (auto& animation : animations)
    {
        // The exchange makes each completed animation emit its finished signal once. This follows
        // updatePainterData, so the kind's data is already refreshed when listeners run.
        if (animation.justFinished.exchange(false))
            animation.finished.emit();
        animation.skipNextStart = false;
        animation.restartPending = false;
    }
    return true;
}

void WMKControl::updateFocusRingColour(std::int32_t theme)
{
    // Theme 1 takes the second accent colour and any other value the first; the ring is fully
    // opaque.
    auto const& colour = mDefinition.accentColour[theme == 1 ? 1 : 0];
    auto ring = *getFocusRing();
    ring.colour = {control_detail::channelLevel(colour.red), control_detail::channelLevel(colour.green),
                   control_detail::channelLevel(colour.blue), 1.0f};
    setFocusRing(ring);
}

void WMKControl::runGuarded(std::function<void()> const& action) noexcept
{
    // A change that failed (a throwing listener, a failed allocation) is dropped; its gesture
    // was closed by its scope guard.
    QVLGuarded::run(action);
}

void WMKControl::markPainterDirty()
{
    scaffold->dirty.exchange(true);
}

void WMKControl::updateMouseCursor() {}
bool WMKControl::acceptsStepValue(StepGranularity, float, float) { return true; }
// updateAnimations calls this before marking the painter dirty, so data written by an override is
// ready for that draw.
void WMKControl::updatePainterData() {}
void WMKControl::valueChanged() {}
void WMKControl::setEntryText(juce::String) {}

} // namespace juce
