/*
 * Keeps the open editor in step with the processor on every timer tick. Each tick drains the
 * processor's data and passes changed parameter values to the controls, the HUD strip, the sketch
 * host and the preset controller. It then moves the animations, the page slide and the focus ring,
 * and publishes a frame record for the render thread. The record is collected from the component
 * tree, so whatever should show in it must be settled earlier in the tick. The code also opens and
 * closes the advanced pane, whose state decides the window size, and writes HUD edits back to the
 * parameters.
 */
#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/PresetValueConversion.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/presets/WMKTaskButtons.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace juce
{
namespace editor_tick_detail
{
/** Width of one advanced page and the gap to the next. */
constexpr float kPageWidth = 360.0f;
// One page step is 360 + 4 = 364, so page 2 rests at an offset of -728.
constexpr float kPageGap = 4.0f;
/** The tick wakes the render thread only when no frame began within this time. */
constexpr std::int64_t kFrameWakeNanoseconds = 4'000'000;
/** Task button 0 opens and closes the advanced pane. */
constexpr int kAdvancedControlsButton = 0;

// A steady clock does not jump when the system time is set, so differences between two readings
// stay usable. A reading compares only with others from the same clock.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A field that must make applyAudioDescription run again has to be compared here, or a change in
// that field alone goes unnoticed.
bool sameDescription(WMSketchAudioParams const& a, WMSketchAudioParams const& b)
{
    return a.blockSize == b.blockSize && a.hostBlockSize == b.hostBlockSize && a.sampleRate == b.sampleRate
           && a.hostSampleRate == b.hostSampleRate && a.numInputChannels == b.numInputChannels
           && a.numOutputChannels == b.numOutputChannels && a.latencySamples == b.latencySamples
           && a.inputLayoutIndex == b.inputLayoutIndex && a.outputLayoutIndex == b.outputLayoutIndex;
}

// Covers the pane's controls and its page switch alike. It picks the controls whose animations are
// skipped on opening, and those whose changes animate the pane button while the pane is closed.
bool onAdvancedPaneBottomRow(WMKParameterDefinition const& definition)
{
    return definition.placement == Placement::advancedPane || definition.placement == Placement::advancedPageSwitch;
}

/** The entry of a value-keyed table whose key equals the display value, or null. */
template <typename Map>
typename Map::mapped_type const* entryFor(Map const& map, float displayValue)
{
    auto const found = map.find(displayValue);
    // The pointer leads into the map itself, so it holds only while that table stays unchanged.
    return found == map.end() ? nullptr : &found->second;
}

// A null entry counts as an empty list: a display value without an entry makes nothing inactive.
bool lists(std::vector<std::int32_t> const* entry, std::int32_t value)
{
    return entry != nullptr && std::find(entry->begin(), entry->end(), value) != entry->end();
}

/** A painter of the tree has new data to paint. */
bool anyDirty(std::vector<WMKSkiaComponent::RenderNode> const& nodes)
{
    // Searches depth first and stops at the first dirty painter; a node without children ends the
    // recursion with false.
    return std::any_of(nodes.begin(), nodes.end(), [](auto const& node) {
        return node.scaffold->dirty.load() || anyDirty(node.children);
    });
}
} // namespace editor_tick_detail

float parameterDisplayValue(unsigned index, float normalised) noexcept
{
    return PresetValueConversion::toPlainValue(index, normalised);
}

void WMKAudioProcessorEditor::timerCallback()
{
    // A failed tick is skipped; the timer keeps running.
    QVLGuarded::run([&] {
        // All steps share one guarded block, so when one throws, those after it, publishFrame
        // included, do not run in this tick.
        drainEditorRing(0);
        // Comes before the parameter changes, so when a tick brings both, the visibility a choice
        // sets in refreshControl is applied last.
        takeAudioDescription();
        takeParameterChanges();
        passHostTempo();
        // Follows takeParameterChanges, so a new page target already counts in the frame of the
        // same tick.
        advancePageSlide();
        updateLayerAnimations();
        updateFocusRingTarget();
        mRootLayer.updateAnimations(false);
        mModalViewer->updateAnimations(false);
        publishFrame();
        hostTempo.endBlock();
        mPageSlide.advance();
        WMKSkiaComponent::releaseHandedBack();
    });
}

void WMKAudioProcessorEditor::drainEditorRing(std::size_t consumer)
{
    auto& ring = mProcessor.getEditorRings()[consumer];
    if (!ring.consumerActive.load())
        ring.setConsumerActive(true);
    ring.drain(this);
}

void WMKAudioProcessorEditor::takeAudioDescription()
{
    auto const [record, fresh] = mProcessor.dspInfo[0].read();
    // A record that is not fresh is still taken while the editor has no description, so an editor
    // opened on a running engine gets one without waiting for a change.
    if (record == nullptr || (!fresh && mHasAudioDescription))
        return;
    // A new engine brings a new transport, also with the same description.
    mTickMeterMessaging = record->meterMessaging;
    if (mHasAudioDescription && editor_tick_detail::sameDescription(record->audioParams, mAudioDescription))
        return;
    mAudioDescription = record->audioParams;
    mHasAudioDescription = true;
    applyAudioDescription();
}

void WMKAudioProcessorEditor::applyAudioDescription()
{
    std::set<unsigned> hidden;
    for (std::size_t i = 0; i < mControls.size(); ++i)
    {
        auto& control = *mControls[i];
        auto* const parameter = control.getParameter();
        bool const usable = parameter->layoutEnabled.load() && parameter->linkEnabled.load();
        // New entries start at -1, which equals neither 0 nor 1, so each control is updated once
        // on the first pass.
        if (mControlUsable.size() <= i)
            mControlUsable.resize(i + 1, -1);
        if (mControlUsable[i] != static_cast<std::int8_t>(usable))
        {
            mControlUsable[i] = static_cast<std::int8_t>(usable);
            control.updateFromParameterState();
        }
        control.setVisible(control.isRequestedVisible());
        if (parameter->hidden.load())
            hidden.insert(static_cast<unsigned>(control.getParameterIndex()));
    }
    // The layouts receive the hidden indices, and only when the set differs. The dirty flag then
    // makes frameWanted ask for a frame.
    if (hidden != mHiddenParameters)
    {
        mHiddenParameters = std::move(hidden);
        mMainLayout.setVisibleParameters(mHiddenParameters);
        mAdvancedLayout.setVisibleParameters(mHiddenParameters);
        mLayoutLayersDirty.store(true);
    }
}

void WMKAudioProcessorEditor::takeParameterChanges()
{
    auto const parameters = mProcessor.getHostParameters();
    for (unsigned index = 0; index < parameters.size(); ++index)
    {
        float value = 0.0f;
        float previous = 0.0f;
        // The zeros above are only placeholders; they are not passed on when nothing is pending.
        if (!parameters[index]->takePendingUIChange(&value, &previous))
            continue;
        refreshControl(index, value, previous);
        if (index == kAdvancedPageIndex)
        {
            // The display value is the page number; the cast drops any fraction.
            mPageTarget = static_cast<std::uint32_t>(parameterDisplayValue(index, value));
            mPageSlide.start();
        }
    }
}

void WMKAudioProcessorEditor::passHostTempo()
{
    if (!hostTempo.changed)
        return;
    for (auto& control : mControls)
        control->mHostTempo = hostTempo.value;
}

void WMKAudioProcessorEditor::advancePageSlide()
{
    using namespace editor_tick_detail;
    // The exchange clears the flag as it reads it, so one completion emits the signal once.
    if (mPageSlide.justFinished.exchange(false))
        mPageSlide.finished.emit();
    mPageSlide.skipNextStart = false;
    mPageSlide.restartPending.store(false);
    auto const target = static_cast<float>(mPageTarget);
    // A finished or stopped slide lands exactly on the target. Otherwise the remaining distance is
    // multiplied by the factor: from page 1 to 2 with factor 0.5, the position becomes 2 + 0.5 *
    // (1 - 2) = 1.5 and the offset -546. The next tick continues from 1.5, so the factors
    // compound.
    if (mPageSlide.progress.load() == 1.0f || !mPageSlide.running.load())
        mPageCurrent = target;
    else
        mPageCurrent = target + mPageSlide.factor.load() * (mPageCurrent - target);
    float const offset = -(kPageWidth + kPageGap) * mPageCurrent;
    for (auto& page : mAdvancedPages)
    {
        // The page moves by its transform alone; its bounds keep the layout position, which is why
        // the test below adds the offset to x.
        page->setTransform(AffineTransform::translation(offset, 0.0f));
        auto const x = static_cast<float>(page->getX());
        auto const w = static_cast<float>(page->getWidth());
        // Shows a page only while it overlaps the span from 0 to its own width. At offset -364, a
        // 360 wide page at x = 364 covers 0 to 360 and shows, while one at x = 0 ends at -4 and is
        // hidden.
        page->setVisible(x + w + offset > 0.0f && x + offset < w);
    }
}

float WMKAudioProcessorEditor::slideOffset() const noexcept
{
    using namespace editor_tick_detail;
    // Must stay the same formula as in advancePageSlide, or the offset in the frame record would
    // disagree with the page transforms.
    return -(kPageWidth + kPageGap) * mPageCurrent;
}

void WMKAudioProcessorEditor::updateLayerAnimations()
{
    for (auto* layer : {&mMainLayer, &mSideLayer, &mAdvancedLayer, &mBottomLayer})
        layer->updateAnimations(false);
}

void WMKAudioProcessorEditor::updateFocusRingTarget()
{
    std::shared_ptr<WMKFocusRing::Data const> target;
    auto* const focused = Component::getCurrentlyFocusedComponent();
    auto* const ring = dynamic_cast<WMKFocusRing*>(focused);
    // The focused component can belong to another window of the process; only one inside this
    // editor gets a ring, and otherwise the ring is cleared.
    if (ring != nullptr && isParentOf(focused))
        target = ring->getFocusRing();
    auto const previous = mFocusRingLayer->currentRing.exchange(target);
    // Compares pointers, so the bounds are worked out again only when a different data object
    // arrives.
    if (previous != target)
    {
        mFocusRingLayer->ringChanged = true;
        if (target != nullptr)
        {
            auto const bounds = mFocusRingLayer->getParentComponent() != nullptr
                                    ? mFocusRingLayer->getParentComponent()->getLocalArea(focused->getParentComponent(),
                                                                                          focused->getBounds())
                                    : focused->getBounds();
            // Expanding by 8 on each side adds 16 to the size, so the floor of -16 ends at 0. A 40
            // by 20 control at (10, 10) gives 56 by 36 at (2, 2).
            mFocusRingLayer->setBounds(
                bounds.withSize(std::max(bounds.getWidth(), -16), std::max(bounds.getHeight(), -16)).expanded(8));
        }
    }
    mLastFocusTarget = mFocusRingLayer->currentRing.load();
}

void WMKAudioProcessorEditor::publishFrame()
{
    mCollectedNodes.clear();
    QVLChecked<Rectangle<float>> noClip;
    WMKSkiaComponent::collectRenderNodes(mCollectedNodes, *this, noClip);
    if (mRenderState.load() == 1)
    {
        mOpenGLContext.detach();
        return;
    }
    // A record like the last one is not handed over: the render thread keeps drawing the one it has.
    auto const offset = slideOffset();
    auto const& last = mFrameHandOver.staged();
    if (last.slideOffset != offset || last.focusTarget != mLastFocusTarget || last.nodes != mCollectedNodes)
    {
        // The inner block ends the write before frameWanted asks whether a record is unread.
        auto scope = mFrameHandOver.write();
        scope.value->slideOffset = offset;
        scope.value->nodes = mCollectedNodes;
        scope.value->focusTarget = mLastFocusTarget;
    }
    if (!mOpenGLContext.isAttached() || !frameWanted())
        return;
    // With the limit of 4 ms, a frame begun 2.5 ms ago ends the tick here, and one begun 6 ms ago
    // lets the repaint through.
    auto const sinceFrame = editor_tick_detail::steadyNanoseconds() - mLastFrameStart.load();
    // A frame that began this recently may not have taken what is wanted: a later tick asks again.
    if (sinceFrame < editor_tick_detail::kFrameWakeNanoseconds)
        return;
    mOpenGLContext.triggerRepaint();
    frameRequests.fetch_add(1);
}

bool WMKAudioProcessorEditor::frameWanted()
{
    if (mFrameHandOver.unread() || mRenderState.load() == 0 || mLayoutLayersDirty.load() || mFrameFollowUp.load())
        return true;
    // The tick itself reads slot 0 of both sources; what waits in slot 1 is left for the frame.
    if (mProcessor.getEditorRings()[1].pending() || mProcessor.dspInfo[1].unread())
        return true;
    // Relies on publishFrame having just collected the nodes.
    if (editor_tick_detail::anyDirty(mCollectedNodes))
        return true;
    // Under a modal view the frame leaves the panel alone: its work waits until the view closes.
    if (mModalState.load() != modalNone)
        return false;
    if (sketchHost.wantsFrame())
        return true;
    // Holding the locked pointer keeps the transport alive during the query; one that is already
    // gone simply wants no frame.
    auto const transport = mTickMeterMessaging.lock();
    return transport != nullptr && transport->hasChangedData();
}

void WMKAudioProcessorEditor::refreshControl(unsigned index, float value, float previousValue)
{
    using namespace editor_tick_detail;
    // Remembered for the end of the method, where only a real change of the displayed value
    // animates the pane button.
    bool const changed = mControls.at(index)->setDisplayedValue(value);
    sketchHost.exchangeParameterPair(index, {value, previousValue});
    mHudStrip->setParameterValue(index, value);

    auto const& definition = parameterDefinitions.at(index);
    float const display = parameterDisplayValue(index, value);
    if (!definition.showOnChoice.empty() && !definition.hideOnChoice.empty())
    {
        auto const choice = static_cast<std::int64_t>(display);
        // A choice beyond either table leaves every visibility as it was.
        if (choice >= 0 && static_cast<std::size_t>(choice) < definition.showOnChoice.size()
            && static_cast<std::size_t>(choice) < definition.hideOnChoice.size())
        {
            // Hiding comes first, so a control named in both lists ends up visible.
            for (auto const hidden : definition.hideOnChoice[static_cast<std::size_t>(choice)])
                mControls.at(static_cast<std::size_t>(hidden))->setVisible(false);
            for (auto const shown : definition.showOnChoice[static_cast<std::size_t>(choice)])
                mControls.at(static_cast<std::size_t>(shown))->setVisible(true);
        }
    }
    if (!definition.inactiveWhen.empty())
    {
        // If the entry for display value 0 lists only 5 and the dependants are 5 and 6, control 5
        // is flagged inactive and 6 is not. A value without an entry clears both flags.
        auto const* const entry = entryFor(definition.inactiveWhen, display);
        for (auto const j : definition.dependants)
        {
            auto& dependant = *mControls.at(static_cast<std::size_t>(j));
            bool const inactive = lists(entry, j);
            // Each dependant keeps one flag per driving parameter, so clearing this one leaves the
            // reasons set by others in place. The exchange limits the update to actual changes.
            if (dependant.mInactiveFlags.at(index).exchange(inactive) != inactive)
                dependant.updateInactiveState();
        }
    }
    // Has to follow the flags above, since it reads the inactive state of the driving controls.
    refreshRelatedActivity();
    if (!definition.elementsInactiveWhen.empty())
    {
        auto const* const entry = entryFor(definition.elementsInactiveWhen, display);
        // Sent for every dependent element, also with false, so an element becomes active again
        // once the value no longer lists it.
        for (auto const element : definition.dependentElements)
            sketchHost.setElementParameterState(static_cast<unsigned>(element), index, lists(entry, element));
    }
    mPresetController->updateModifiedState(index, value);
    if (!mAdvancedPaneOpen && changed && onAdvancedPaneBottomRow(definition))
        mTaskButtons->mButtons.at(kAdvancedControlsButton)->mPainter->animations.at(1).start();
}

// Passes the activity of each driving control on to the dependants that follow it. It walks the
// whole table on every call, whichever parameter changed.
void WMKAudioProcessorEditor::refreshRelatedActivity()
{
    for (std::size_t k = 0; k < parameterDefinitions.size(); ++k)
    {
        for (auto const m : parameterDefinitions[k].dependants)
        {
            auto const& follower = parameterDefinitions.at(static_cast<std::size_t>(m));
            if (follower.followsInactivity != 1)
                continue;
            auto& control = *mControls.at(static_cast<std::size_t>(m));
            auto const related = control.mRelatedActive.find(static_cast<std::uint32_t>(k));
            // A follower reacts only to drivers it already has an entry for; none is added here.
            if (related == control.mRelatedActive.end())
                continue;
            bool const active = !mControls.at(k)->mInactive.load();
            if (related->second.exchange(active) != active)
                control.updateInactiveState();
        }
    }
}

void WMKAudioProcessorEditor::setAdvancedPaneOpen(bool open, bool force)
{
    // A forced call goes through even when the pane is already in the wanted state, and sets the
    // button as well.
    if (!force && open == mAdvancedPaneOpen)
        return;
    auto& paneButton = *mTaskButtons->mButtons.at(editor_tick_detail::kAdvancedControlsButton);
    float const scale = static_cast<float>(mUserPrefs.mUIScale.value()) / 100.0f;
    if (open)
    {
        for (auto& control : mControls)
        {
            if (!editor_tick_detail::onAdvancedPaneBottomRow(control->getDefinition()))
                continue;
            // Lets the pane's controls appear in their current state instead of playing animations
            // as the pane opens.
            for (auto& animation : control->getPainter()->animations)
                animation.skipNextStart = true;
            control->mPainterDataDirty = true;
        }
        if (force)
            paneButton.setState(1, false);
    }
    else if (force)
    {
        paneButton.setState(0, false);
    }

    // The window may refuse the size. Layer, stored state and mAdvancedPaneOpen therefore change
    // only after success; a refusal just puts the button back.
    if (applyWindowSize(open, scale))
    {
        mRootLayer.setBounds(0, 0, open ? 826 : 466, 410);
        // The window's resize came before the layer's: the overlay follows the layer now.
        fitMidiLearnOverlay();
        sketchHost.setAdvancedPaneOpen(open);
        mAdvancedLayer.setVisible(open);
        storeAdvancedPaneState(mProcessor.getPluginState(), open);
        mAdvancedPaneOpen = open;
    }
    else
    {
        paneButton.setState(open ? 0 : 1, false);
    }

    if (open)
        return;
    auto* const focused = Component::getCurrentlyFocusedComponent();
    // Closing must not leave the keyboard focus on a control inside the pane. The editor takes it
    // if it wants keys, which setKeyboardFocusMode turns off in mode 1; otherwise the focus is
    // given up.
    if (focused != nullptr && isParentOf(focused) && mAdvancedLayer.isParentOf(focused))
    {
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else
            focused->giveAwayKeyboardFocus();
    }
}

void WMKAudioProcessorEditor::storeAdvancedPaneState(WMKPluginState& state, bool open)
{
    auto& element = state.getStateElement();
    // Both attributes carry the same 1 or 0 and must be written together, or readers of the two
    // names would disagree.
    element.setAttribute("AdvancedPaneOpen", open ? 1 : 0);
    element.setAttribute("AdvancedPaneIsOpen", open ? 1 : 0);
}

void WMKAudioProcessorEditor::setParameterFromHud(unsigned index, float value)
{
    auto const& parameters = mProcessor.getParameters();
    // An index past the last parameter is ignored.
    if (index >= static_cast<unsigned>(parameters.size()))
        return;
    auto* const parameter = parameters[static_cast<int>(index)];
    // Setting the value does not inform the listeners by itself, so the message has to follow,
    // with the value already in place.
    parameter->setValue(value);
    parameter->sendValueChangedMessageToListeners(value);
}
} // namespace juce
