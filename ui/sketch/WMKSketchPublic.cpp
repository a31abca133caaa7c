/*
 * Hosts the sketch panel as a JUCE component and carries state between the editor, the panel and
 * the processor's parameters. Editor settings wait in slots with changed flags until renderFrame
 * applies them; composite then draws the result and publishes the focus ring. Mouse events and
 * dropped files go the other way: the panel reports changes, which are quantised and written to
 * the parameters inside gestures. mMutex guards the panel in render steps and input calls alike.
 * updateSketch has to build a panel first; without one, frames draw nothing and input is not
 * handled.
 */
#include "ui/sketch/WMKSketchPublic.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "dsp/core/QVLGuarded.h"
#include "plugin/WMKAudioParameter.h"
#include "ui/controls/WMKSketchControl.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
/** Every field equal; the rates compare unequal when either is a NaN. */
bool sameDescription(WMSketchAudioParams const& a, WMSketchAudioParams const& b) noexcept
{
    return a.blockSize == b.blockSize && a.hostBlockSize == b.hostBlockSize && a.sampleRate == b.sampleRate
           && a.hostSampleRate == b.hostSampleRate && a.numInputChannels == b.numInputChannels
           && a.numOutputChannels == b.numOutputChannels && a.latencySamples == b.latencySamples
           && a.inputLayoutIndex == b.inputLayoutIndex && a.outputLayoutIndex == b.outputLayoutIndex;
}

/** One byte of 0xAARRGGBB as a 0..1 channel. */
float channel(std::uint32_t argb, int shift) noexcept
{
    // For 0x80FF4000 a shift of 16 picks 0xFF and gives 1.0, and a shift of 24 picks 0x80 and
    // gives 128 / 255, about 0.502.
    return static_cast<float>((argb >> shift) & 0xffu) / 255.0f;
}
} // namespace

// ---- KeyForwarder -----------------------------------------------------------------------

template <typename Ask>
bool WMKSketchPublic::KeyForwarder::askDrivers(juce::Component* origin, Ask&& ask)
{
    // Offers a key event to the elements that drive the control it came from. They are asked in
    // panel order, and the first to answer true ends the search.
    mHost.notePanelTouched();
    return QVLGuarded::call([&] {
        std::lock_guard const lock(mHost.mMutex);
        if (mHost.mSketch == nullptr)
            return false;
        for (auto const& element : mHost.mSketch->mElements)
        {
            auto const& driven = element->mSketchControls;
            bool const drives = std::any_of(driven.begin(), driven.end(), [&](auto const& control) {
                return static_cast<juce::Component*>(control.get()) == origin;
            });
            if (drives && ask(*element))
                return true;
        }
        return false;
    }, false);
}

bool WMKSketchPublic::KeyForwarder::keyPressed(juce::KeyPress const& key, juce::Component* origin)
{
    return askDrivers(origin, [&](QVLSketch& element) { return element.keyPressed(key, origin); });
}

bool WMKSketchPublic::KeyForwarder::keyStateChanged(bool isKeyDown, juce::Component* origin)
{
    return askDrivers(origin, [&](QVLSketch& element) { return element.keyStateChanged(isKeyDown, origin); });
}

// ---- construction -----------------------------------------------------------------------

WMKSketchPublic::WMKSketchPublic(juce::AudioProcessor& processor, bool gpuAccelerated, PanelFactory makePanel)
    : juce::WMKFocusRing(-1), mProcessor(processor), mGpuAccelerated(gpuAccelerated), mMakePanel(std::move(makePanel))
{
    auto const& parameters = processor.getParameters();
    // A parameter that is absent or of another type leaves a null slot, so code that writes
    // through mParameters checks for null.
    for (std::size_t i = 0; i < kParameterCount; ++i)
        mParameters[i] = static_cast<int>(i) < parameters.size()
                             ? dynamic_cast<juce::WMKAudioParameter*>(parameters[static_cast<int>(i)])
                             : nullptr;
    mChanges.reserve(kParameterCount);
    // One event can both begin and end a gesture for a parameter, hence twice the room.
    mGestures.reserve(2 * kParameterCount);
    // This component takes the clicks itself and its children get none.
    setInterceptsMouseClicks(true, false);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    // The ring is copied, changed and set again as a whole; composite and focusLost do the same,
    // so the offset set here stays in place.
    auto ring = *getFocusRing();
    ring.offset = kFocusRingOutset;
    setFocusRing(ring);
}

WMKSketchPublic::~WMKSketchPublic()
{
    // Listeners are held as plain pointers, so a control that outlives this object would otherwise
    // call a forwarder that is gone.
    for (auto const& control : mSketchControls)
        if (control != nullptr)
            control->removeKeyListener(&mKeyForwarder);
    // A press still held when the editor closes must not leave the host's touch on.
    QVLGuarded::run([&] { endMouseGestures(); });
    // The panel goes first, while everything it may call back into still exists.
    std::unique_ptr<WMKSketchAbstract> panel;
    {
        std::lock_guard const lock(mMutex);
        // Only the move happens under the lock. The panel is destroyed when the outer variable
        // goes out of scope, after the mutex has been released.
        panel = std::move(mSketch);
    }
}

// ---- state from the editor --------------------------------------------------------------

void WMKSketchPublic::setDoubleClickKeyEntry(std::int32_t mode)
{
    mDoubleClickKeyEntry.set(mode);
    // In mode 1 a single click must not take the focus by itself; moveFocusForPress grabs it once
    // the press has focused an element.
    setMouseClickGrabsKeyboardFocus(mode != 1);
}

bool WMKSketchPublic::exchangeParameterPair(std::size_t index, ParameterPair pair) noexcept
{
    if (index >= kParameterCount)
        return false;
    // Value and previous are swapped as one unit, so a reader cannot see half of a pair. Storing
    // the same pair twice returns false the second time and asks for no frame.
    ParameterPair const old = mParameterPairs[index].exchange(pair, std::memory_order_acq_rel);
    if (old.value == pair.value && old.previous == pair.previous)
        return false;
    // The flag is set after the pair with release order, so the frame that takes the flag also
    // sees the pair.
    mParametersChanged.store(true, std::memory_order_release);
    return true;
}

WMKSketchPublic::ParameterPair WMKSketchPublic::parameterPair(std::size_t index) const noexcept
{
    if (index >= kParameterCount)
        return {};
    return mParameterPairs[index].load(std::memory_order_acquire);
}

void WMKSketchPublic::setControl(unsigned parameterIndex, std::shared_ptr<juce::WMKControl> control)
{
    // A second control for the same index replaces the first. The panel's lookup reads this map on
    // each call, so it finds the new control without a rebuild.
    mControls.insert_or_assign(parameterIndex, std::move(control));
}

std::shared_ptr<juce::WMKControl> WMKSketchPublic::control(unsigned parameterIndex) const
{
    auto const found = mControls.find(parameterIndex);
    return found == mControls.end() ? nullptr : found->second;
}

void WMKSketchPublic::setElementParameterState(unsigned elementId, unsigned parameterIndex, bool inactive)
{
    QVLGuarded::run([&] {
        std::lock_guard const lock(mMutex);
        // States are kept here by element id and not only in the panel, so initializeSketch can
        // apply them again to a newly built one.
        auto& flags = mElementStates[elementId];
        // The first report for a parameter counts as a change even when it is false; only a
        // repeated value returns early.
        auto const found = flags.find(parameterIndex);
        if (found != flags.end() && found->second == inactive)
            return;
        flags.insert_or_assign(parameterIndex, inactive);
        mElementStatesChanged = true;
    });
}

bool WMKSketchPublic::elementParameterState(unsigned elementId, unsigned parameterIndex) const
{
    std::lock_guard const lock(mMutex);
    // Looking up with find keeps a mere question from adding entries. An unknown element or
    // parameter reads as not inactive.
    auto const element = mElementStates.find(elementId);
    if (element == mElementStates.end())
        return false;
    auto const found = element->second.find(parameterIndex);
    return found != element->second.end() && found->second;
}

void WMKSketchPublic::setHostPosition(double ppqPosition, double tempoBpm)
{
    std::lock_guard const lock(mMutex);
    if (ppqPosition != mHostPosition.ppqPosition || tempoBpm != mHostPosition.tempoBpm)
    {
        mHostPosition = {ppqPosition, tempoBpm};
        // A plain flag is enough because it is set and taken under the mutex. wantsFrame does not
        // look at it, so the call below is what asks for a frame.
        mHostPositionChanged = true;
        notePanelTouched();
    }
}

WMKSketchPublic::HostPosition WMKSketchPublic::hostPosition() const
{
    std::lock_guard const lock(mMutex);
    return mHostPosition;
}

// ---- rebuild ----------------------------------------------------------------------------

void WMKSketchPublic::closeTransport(MeterMessaging* transport) noexcept
{
    if (transport != nullptr)
        transport->detachAll();
}

// updateSketch compares its arguments with these two, so clearing them keeps the next call from
// returning early as unchanged.
void WMKSketchPublic::forgetTransportAndDescription() noexcept
{
    mMeterMessaging.reset();
    mAudioParams = WMSketchAudioParams{};
}

template <typename Step>
void WMKSketchPublic::runRenderStep(Step&& step) noexcept
{
    // Steps nest: rebuild runs inside updateSketch's step and calls initializeSketch, which starts
    // its own. The same thread then locks mMutex twice, so the mutex must allow that.
    std::lock_guard const lock(mMutex);
    if (QVLGuarded::run(std::forward<Step>(step)))
        return;
    // The panel would throw again every frame: it goes, as after an invalid
    // description, and the next updateSketch builds a new one with meters.
    QVLGuarded::run([&] { dropPanel(); });
    closeTransport(mMeterMessaging.lock().get());
    forgetTransportAndDescription();
}

void WMKSketchPublic::updateSketch(std::weak_ptr<MeterMessaging> meterMessaging, WMSketchAudioParams audioDescription)
{
    runRenderStep([&] {
        // An expired or empty weak pointer locks to null, which is accepted here: the panel is
        // then built without a transport.
        auto const transport = meterMessaging.lock();
        auto const current = mMeterMessaging.lock();
        if (transport == current && sameDescription(audioDescription, mAudioParams))
            return;
        // The old panel's consumers go before it does; the new transport
        // takes posts only once the new panel's consumers are in place.
        closeTransport(current.get());
        closeTransport(transport.get());
        // Recorded before the rebuild so that, if building the panel throws, runRenderStep finds
        // the new transport here and closes it.
        mMeterMessaging = transport;
        rebuild(transport, audioDescription);
    });
}

void WMKSketchPublic::rebuild(std::shared_ptr<MeterMessaging> const& transport,
                              WMSketchAudioParams const& audioDescription)
{
    if (!isValidDescription(audioDescription))
    {
        // The old description stays, so that the same call compares again.
        dropPanel();
        return;
    }
    // The old panel gives up its GL resources before the factory builds the next one.
    if (mSketch != nullptr)
        mSketch->releaseGLResources();
    QVLSketch::VisualParams const visual{kPanelWidth, kPanelHeight, mGpuAccelerated};
    // The factory runs before the exchange, so if it throws the old panel is still in mSketch, and
    // runRenderStep drops it.
    auto previous = std::exchange(mSketch, mMakePanel(visual, audioDescription, transport.get()));
    // The old panel is destroyed here, before the transport opens, and not at the end of the
    // function.
    previous.reset();
    if (transport != nullptr)
        transport->open();
    mUnsettled.store(true, std::memory_order_release);
    if (mSketch != nullptr)
    {
        mSketch->addSketchComponents(mSketchControls);
        // Makes the first frame of the new panel check its scale; renderFrame takes the flag, so
        // later frames do not.
        mCheckScale.store(true, std::memory_order_release);
        initializeSketch();
    }
    mAudioParams = audioDescription;
}

void WMKSketchPublic::dropPanel()
{
    if (mSketch == nullptr)
        return;
    // Without a panel the editor keeps its frames coming until the next one is built.
    mUnsettled.store(true, std::memory_order_release);
    // mSketch is empty before the GL release, so the panel is gone even if that call throws.
    auto previous = std::move(mSketch);
    previous->releaseGLResources();
}

bool WMKSketchPublic::isValidDescription(WMSketchAudioParams const& d) noexcept
{
    // The comparison with zero also rejects a NaN sample rate. The host's block size and rate, the
    // latency and the layouts are not checked.
    return d.blockSize != 0 && d.sampleRate > 0.0 && d.numInputChannels != 0 && d.numOutputChannels != 0;
}

std::shared_ptr<MeterMessaging> WMKSketchPublic::meterMessaging() const
{
    std::lock_guard const lock(mMutex);
    return mMeterMessaging.lock();
}

WMSketchAudioParams WMKSketchPublic::audioDescription() const
{
    std::lock_guard const lock(mMutex);
    return mAudioParams;
}

// ---- state applied to the panel ---------------------------------------------------------

void WMKSketchPublic::initializeSketch()
{
    notePanelTouched();
    runRenderStep([&] {
        if (mSketch == nullptr)
            return;
        auto& sketch = *mSketch;
        // The lookup captures this component, which is one reason the destructor lets the panel go
        // while the members still exist.
        sketch.mControlLookup = [this](unsigned index) -> juce::WMKControl* {
            auto const found = mControls.find(index);
            return found == mControls.end() ? nullptr : found->second.get();
        };
        // A new panel needs the current values, changed or not, so they are read directly instead
        // of taken. The changed flags stay set, and the next frame applies a pending change again.
        applyAdvancedPane(mAdvancedPane.value.load(std::memory_order_relaxed));
        applyHighlightedControl(mHighlightedElement.value.load(std::memory_order_relaxed));
        applyMetering(mMetering.value.load(std::memory_order_relaxed));
        applyDoubleClickKeyEntry(mDoubleClickKeyEntry.value.load(std::memory_order_relaxed));
        sketch.setHostPosition(mHostPosition.ppqPosition, mHostPosition.tempoBpm);
        applyTheme(mTheme.value.load(std::memory_order_relaxed));
        applyLanguage(mLanguage.value.load(std::memory_order_relaxed));
        applyElementStates();
    });
}

void WMKSketchPublic::applyAdvancedPane(bool open)
{
    mSketch->mAdvancedPaneOpen.store(open);
    mSketch->advancedPaneChanged();
}

void WMKSketchPublic::applyLanguage(std::int32_t language)
{
    for (auto const& element : mSketch->mElements)
    {
        element->mLanguage = language;
        element->mLayersDirty = true;
    }
}

void WMKSketchPublic::applyTheme(std::int32_t theme)
{
    for (auto const& element : mSketch->mElements)
    {
        // The sidebar keeps the light scheme in either theme.
        element->mDarkScheme = !element->mInSidebar && theme == 1;
        element->colourSchemeChanged();
        element->mLayersDirty = true;
    }
    // The panel is told last, when its elements have already switched.
    mSketch->colourSchemeChanged();
}

void WMKSketchPublic::applyHighlightedControl(std::int32_t index)
{
    // Only a different index goes on to the elements, so applying the same one again costs
    // nothing.
    if (index == mSketch->mHighlightedControl)
        return;
    mSketch->mHighlightedControl = index;
    for (auto const& element : mSketch->mElements)
        element->setHighlightedControl(index);
}

void WMKSketchPublic::applyMetering(bool on)
{
    // The reset comes before metering is turned on below. Switching off skips it.
    if (on)
    {
        // Meters start from nothing rather than from what they showed when switched off.
        for (auto const& element : mSketch->mElements)
            element->reset();
        mSketch->requestFullRefresh();
    }
    for (auto const& element : mSketch->mElements)
    {
        element->mMeteringOn = on;
        element->meteringChanged();
        element->mLayersDirty = true;
    }
}

void WMKSketchPublic::applyDoubleClickKeyEntry(std::int32_t mode)
{
    mSketch->mDoubleClickFocus.store(mode == 1);
    for (auto const& element : mSketch->mElements)
        element->mDoubleClickFocus = mode == 1;
}

void WMKSketchPublic::applyElementStates()
{
    for (auto const& [elementId, flags] : mElementStates)
    {
        // One inactive parameter is enough: flags of {3: false, 8: true} dim the element.
        bool const inactive =
            std::any_of(flags.begin(), flags.end(), [](auto const& entry) { return entry.second; });
        for (auto const& element : mSketch->mElements)
        {
            // The search goes on after a match, so elements sharing an id are dimmed together.
            if (element->mElementId != static_cast<std::int32_t>(elementId))
                continue;
            element->mDimmedByParameters = inactive;
            // An element dimmed for its own reason stays dimmed when the parameters become active
            // again. Compositing is asked for only when the combined result changes.
            bool const dimmed = element->mDimmed || inactive;
            if (dimmed != element->mEffectiveDimmed)
            {
                element->mEffectiveDimmed = dimmed;
                element->mNeedsComposite = true;
            }
        }
    }
}

// ---- frame ------------------------------------------------------------------------------

void WMKSketchPublic::renderFrame(juce::OpenGLContext* context, float drawingScale)
{
    runRenderStep([&] {
        if (mSketch == nullptr)
            return;
        // What reaches the panel from here on is seen by this step or asks for the next frame.
        mTouched.store(false, std::memory_order_release);
        bool open = false;
        if (mAdvancedPane.take(open))
            applyAdvancedPane(open);
        // One variable serves several slots, so it is used only right after a take that returned
        // true.
        std::int32_t value = 0;
        if (mLanguage.take(value))
            applyLanguage(value);
        if (mTheme.take(value))
            applyTheme(value);
        if (mHighlightedElement.take(value))
            applyHighlightedControl(value);
        bool on = false;
        if (mMetering.take(on))
            applyMetering(on);
        if (mDoubleClickKeyEntry.take(value))
            applyDoubleClickKeyEntry(value);
        if (std::exchange(mHostPositionChanged, false))
            mSketch->setHostPosition(mHostPosition.ppqPosition, mHostPosition.tempoBpm);
        if (mElementStatesChanged.exchange(false))
            applyElementStates();
        // The flag is cleared before the pairs are read. A pair stored while the panel is reading
        // sets it again, and the next frame picks that pair up.
        mSketch->updateParameters(mParametersChanged.exchange(false, std::memory_order_acq_rel),
                                  mParameterPairs.data());
        mSketch->renderFrame(context, drawingScale, mCheckScale.exchange(false, std::memory_order_acq_rel));
    });
}

void WMKSketchPublic::renderToTarget(juce::OpenGLContext* context,
                                     juce::WMKOpenGLContext::MultisampleTarget const& target, int minDrawOrder,
                                     int maxDrawOrder)
{
    runRenderStep([&] {
        if (mSketch != nullptr)
            mSketch->renderToTarget(context, &target, minDrawOrder, maxDrawOrder);
    });
}

void WMKSketchPublic::composite(juce::OpenGLContext* context)
{
    runRenderStep([&] {
        if (mSketch == nullptr)
            return;
        // No target and the widest range of draw order, so this pass leaves no element out because
        // of its order, unlike the slices drawn by renderToTarget.
        mSketch->renderToTarget(context, nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        mSketch->stepParameterFade();
        mSketch->mFullRefresh = false;
        // Asked after the fade has stepped and the full refresh is cleared, so the answer is about
        // the next frame and not this one.
        mUnsettled.store(mSketch->wantsNextFrame(), std::memory_order_release);
        // Without focus the ring stays as focusLost left it, hidden.
        if (!mHasFocus.load())
            return;
        auto const element = mSketch->focusedElementRing();
        auto ring = *getFocusRing();
        ring.x = element.x;
        ring.y = element.y;
        ring.width = element.width;
        ring.height = element.height;
        ring.cornerRadius = element.cornerRadius;
        // The packed colour starts with alpha while the ring takes red, green, blue, alpha, hence
        // the shifts 16, 8, 0 and 24.
        ring.colour = {channel(element.colour, 16), channel(element.colour, 8), channel(element.colour, 0),
                       channel(element.colour, 24)};
        // An element without a ring (no element focused) has no size: nothing to draw.
        ring.visible = element.width != 0.0f || element.height != 0.0f;
        setFocusRing(ring);
    });
}

// Reads atomics only and takes no lock, so asking does not wait for a render step in progress.
bool WMKSketchPublic::wantsFrame() const noexcept
{
    // mGranularity is read by the mouse handling, never taken by a frame: it asks for none.
    auto const changed = [](auto const& slot) { return slot.changed.load(std::memory_order_acquire); };
    return mUnsettled.load(std::memory_order_acquire) || mTouched.load(std::memory_order_acquire)
           || mParametersChanged.load(std::memory_order_acquire) || mCheckScale.load(std::memory_order_acquire)
           || mElementStatesChanged.load(std::memory_order_acquire) || changed(mAdvancedPane) || changed(mLanguage)
           || changed(mTheme) || changed(mHighlightedElement) || changed(mMetering) || changed(mDoubleClickKeyEntry);
}

void WMKSketchPublic::releaseGLResources()
{
    runRenderStep([&] {
        if (mSketch != nullptr)
            mSketch->releaseGLResources();
        // The consumers stay removed until the next rebuild, which the next
        // updateSketch makes even with the same transport and description.
        closeTransport(mMeterMessaging.lock().get());
        forgetTransportAndDescription();
    });
}

// ---- files and keys ---------------------------------------------------------------------

void WMKSketchPublic::filesDropped(juce::StringArray const& files, int x, int y)
{
    notePanelTouched();
    QVLGuarded::run([&] {
        std::lock_guard const lock(mMutex);
        if (mSketch == nullptr)
            return;
        mSketch->filesDropped(files, x, y, mChanges);
        // During MIDI learn the drop still reaches the panel, but its changes are not written.
        if (!mMidiLearn.load())
            writeDroppedChanges();
    });
    // Outside the guarded step, so changes from a failed or ignored drop are not left for a later
    // event to write.
    mChanges.clear();
}

void WMKSketchPublic::writeDroppedChanges()
{
    // Checks each index before the first write, so a bad one fails the drop with no parameter
    // changed.
    for (auto const& change : mChanges)
        (void) checkedAt(mParameters, change.parameterIndex);
    for (auto const& change : mChanges)
    {
        auto* const parameter = parameterAt(change.parameterIndex);
        if (parameter == nullptr)
            continue;
        auto const index = static_cast<std::uint32_t>(change.parameterIndex);
        // Each change gets its own gesture, closed at the end of this loop pass.
        juce::WMKAudioParameter::ScopedGesture const gesture(parameter, kFileSource);
        // Quantising happens in plain units: the normalised value is converted, rounded to the
        // fine step and converted back below.
        float const plain =
            quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, change.value));
        float value = parameterToNormalised(index, plain);
        // -0 would reach the host as a different value from 0.
        if (value == 0.0f)
            value = 0.0f;
        parameter->setValue(value);
        parameter->sendValueChangedMessageToListeners(value);
    }
}

bool WMKSketchPublic::isInterestedInFileDrag(juce::StringArray const& files)
{
    return QVLGuarded::call([&] {
        std::lock_guard const lock(mMutex);
        return mSketch != nullptr && mSketch->isInterestedInFileDrag(files);
    }, false);
}

bool WMKSketchPublic::keyPressed(juce::KeyPress const& key)
{
    notePanelTouched();
    return QVLGuarded::call([&] {
        std::lock_guard const lock(mMutex);
        // Keys pressed on the panel itself come here with this component as origin; those from its
        // sketch controls go through KeyForwarder.
        return mSketch != nullptr && mSketch->keyPressed(key, this);
    }, false);
}

bool WMKSketchPublic::keyStateChanged(bool isKeyDown)
{
    notePanelTouched();
    return QVLGuarded::call([&] {
        std::lock_guard const lock(mMutex);
        return mSketch != nullptr && mSketch->keyStateChanged(isKeyDown, this);
    }, false);
}

void WMKSketchPublic::focusGained(juce::Component::FocusChangeType)
{
    // The next composite sees the flag and publishes the focused element's ring.
    mHasFocus.store(true);
    notePanelTouched();
}

void WMKSketchPublic::focusLost(juce::Component::FocusChangeType)
{
    mHasFocus.store(false);
    notePanelTouched();
    QVLGuarded::run([&] {
        // Under the mutex: a frame's composite that still saw the focus
        // publishes its ring before this hides it, never after.
        std::lock_guard const lock(mMutex);
        // The ring is hidden before the panel is checked, so it also disappears when there is no
        // panel.
        auto ring = *getFocusRing();
        ring.visible = false;
        setFocusRing(ring);
        if (mSketch == nullptr)
            return;
        // Key releases may go elsewhere once the focus is gone, so held arrow keys are let go now.
        mSketch->releaseAllKeys();
        mSketch->mFocusedElement.store(-1);
    });
}

// ---- mouse ------------------------------------------------------------------------------

void WMKSketchPublic::mouseMove(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::move, e); }
void WMKSketchPublic::mouseEnter(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::enter, e); }
void WMKSketchPublic::mouseExit(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::exit, e); }
void WMKSketchPublic::mouseDown(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::down, e); }
void WMKSketchPublic::mouseDrag(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::drag, e); }
void WMKSketchPublic::mouseUp(juce::MouseEvent const& e) { mouseEvent(QVLSketch::MouseKind::up, e); }

void WMKSketchPublic::mouseEvent(QVLSketch::MouseKind kind, juce::MouseEvent const& event)
{
    // JUCE calls these on the component directly: nothing may leave them.
    QVLGuarded::run([&] {
        if (!handleMouse(kind, event))
            passToParent(kind, event);
    });
}

// Events that failed arrive here as well, since handleMouse answers false for them.
void WMKSketchPublic::passToParent(QVLSketch::MouseKind kind, juce::MouseEvent const& event)
{
    auto* const parent = getParentComponent();
    if (parent == nullptr)
        return;
    switch (kind)
    {
        case QVLSketch::MouseKind::enter: parent->mouseEnter(event); break;
        case QVLSketch::MouseKind::exit: parent->mouseExit(event); break;
        case QVLSketch::MouseKind::down: parent->mouseDown(event); break;
        case QVLSketch::MouseKind::up: parent->mouseUp(event); break;
        case QVLSketch::MouseKind::move: parent->mouseMove(event); break;
        case QVLSketch::MouseKind::drag: parent->mouseDrag(event); break;
    }
}

bool WMKSketchPublic::handleMouse(QVLSketch::MouseKind kind, juce::MouseEvent const& event)
{
    notePanelTouched();
    bool handled = false;
    if (!QVLGuarded::run([&] { handled = routeMouse(kind, event); }))
    {
        // Nothing of a failed event is written later.
        mChanges.clear();
        mGestures.clear();
        handled = false;
    }
    // Whatever the panel (or a panel since rebuilt, or MIDI learn) reported,
    // no mouse gesture outlives the release.
    if (kind == QVLSketch::MouseKind::up)
        QVLGuarded::run([&] { endMouseGestures(); });
    return handled;
}

bool WMKSketchPublic::routeMouse(QVLSketch::MouseKind kind, juce::MouseEvent const& event)
{
    std::lock_guard const lock(mMutex);
    if (mSketch == nullptr)
    {
        // Without a panel this puts back the component's own cursor if an element had replaced it.
        showElementCursor();
        return false;
    }
    bool const handled = mSketch->handleMouseEvent(kind, event, mChanges, mGestures);
    // Comes before the check on handled, because an event nobody handled may still have ended an
    // element's active state.
    showElementCursor();
    if (!handled)
        return false;
    // Presses relayed from another component do not move the focus. This has to follow
    // handleMouseEvent, which has just decided the focused element.
    if (kind == QVLSketch::MouseKind::down && event.originalComponent == this)
        moveFocusForPress(event);
    if (mMidiLearn.load())
    {
        // The event still counts as handled, so the parent does not get it, but nothing is written
        // to the parameters.
        mChanges.clear();
        mGestures.clear();
        return true;
    }
    writeMouseChanges();
    return true;
}

void WMKSketchPublic::showElementCursor()
{
    QVLChecked<juce::MouseCursor> cursor;
    if (mSketch != nullptr && mSketch->mHasActiveElement)
        cursor = checkedAt(mSketch->mElements, mSketch->mActiveElement)->getMouseCursor();
    if (cursor.isValid())
    {
        // Saved only on the first override. When the mouse goes straight from one element to
        // another, the current cursor is already an element's and must not replace the saved one.
        if (!mCursorOverridden)
        {
            mSavedCursor = getMouseCursor();
            mCursorOverridden = true;
        }
        setMouseCursor(cursor.get());
    }
    else if (mCursorOverridden)
    {
        setMouseCursor(mSavedCursor);
        mCursorOverridden = false;
    }
}

void WMKSketchPublic::moveFocusForPress(juce::MouseEvent const&)
{
    if (mSketch->mFocusedElement.load() == -1)
    {
        // A press on the panel that focused no element leaves keyboard entry to the editor.
        auto* const editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
        if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
            editor->grabKeyboardFocus();
        else if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
            juce::Component::unfocusAllComponents();
    }
    else if (!hasKeyboardFocus(false))
    {
        grabKeyboardFocus();
    }
}

// Two cases differ here: an index out of range fails the whole event, while a valid index without
// a usable parameter gives null, which callers skip.
juce::WMKAudioParameter* WMKSketchPublic::parameterAt(std::int32_t index) const
{
    return checkedAt(mParameters, index);
}

void WMKSketchPublic::beginMouseGesture(std::int32_t index)
{
    // Checks the index first, which keeps the array access on the next line in range.
    auto* const parameter = parameterAt(index);
    auto& open = mMouseGestureOpen[static_cast<std::size_t>(index)];
    // A gesture already open is left alone, so repeated changes during a drag begin it once.
    if (parameter == nullptr || open)
        return;
    parameter->beginGestureForSource(kMouseSource);
    open = true;
}

void WMKSketchPublic::endMouseGestures()
{
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        // Reading and clearing the flag in one go means a gesture ends once, even when
        // writeMouseChanges, the release and the destructor each try to close it.
        if (!std::exchange(mMouseGestureOpen[i], false))
            continue;
        if (mParameters[i] != nullptr)
            mParameters[i]->endGestureForSource(kMouseSource);
    }
}

// Begins come first, then values, then ends. A release that carries a change to parameter 7 with
// requests {7, 1} and {7, 0} begins the gesture, writes the value and ends it. If something throws
// midway, handleMouse clears both lists and the open flags remain for endMouseGestures.
void WMKSketchPublic::writeMouseChanges()
{
    // A bad index anywhere fails the whole event before anything is written.
    for (auto const& change : mChanges)
        (void) checkedAt(mParameters, change.parameterIndex);
    for (auto const& gesture : mGestures)
        (void) checkedAt(mParameters, gesture.parameterIndex);

    for (auto const& gesture : mGestures)
        if (gesture.begin == 1)
            beginMouseGesture(gesture.parameterIndex);

    auto const granularity = mGranularity.value.load(std::memory_order_relaxed);
    for (auto const& change : mChanges)
    {
        auto* const parameter = parameterAt(change.parameterIndex);
        if (parameter == nullptr)
            continue;
        // A change the panel reported outside a gesture still reaches the host inside one.
        beginMouseGesture(change.parameterIndex);
        auto const mode = static_cast<StepGranularity>(granularityMode(change, granularity));
        float const value =
            quantiseNormalisedValue(static_cast<std::uint32_t>(change.parameterIndex), mode, change.value);
        parameter->setValue(value);
        parameter->sendValueChangedMessageToListeners(value);
    }
    mChanges.clear();

    // Ends wait for a second pass over the list, when the values have been written.
    for (auto const& gesture : mGestures)
    {
        auto const index = static_cast<std::size_t>(gesture.parameterIndex);
        // A close for a gesture this component did not begin is not passed on.
        if (gesture.begin != 0 || !std::exchange(mMouseGestureOpen[index], false))
            continue;
        if (mParameters[index] != nullptr)
            mParameters[index]->endGestureForSource(kMouseSource);
    }
    mGestures.clear();
}

// Chooses the step mode from the held keys and the preference. With granularity 1, no key gives 2
// and Shift gives 1; with another setting, no key gives 1 and Shift gives 2. Command, or a change
// not meant to be quantised, gives 0.
int WMKSketchPublic::granularityMode(QVLSketch::ParameterChange const& change, std::int32_t granularity) noexcept
{
    if (!change.quantise)
        return 0;
    // During a drag the modifiers include the pressed mouse button, which would make the exact
    // comparisons below fail.
    int const keys = change.modifiers & ~juce::ModifierKeys::allMouseButtonModifiers;
    bool const coarsePreference = granularity == 1;
    // The match is exact, so Command and Shift together fit neither test and get the mode for no
    // key.
    if (keys == juce::ModifierKeys::commandModifier)
        return 0;
    if (keys == juce::ModifierKeys::shiftModifier)
        return coarsePreference ? 1 : 2;
    return coarsePreference ? 2 : 1;
}
