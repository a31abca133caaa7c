/*
 * Turns clicks, keys and menu picks on a numbered-choice parameter into value changes, and keeps
 * tooltip, menu and painter in step with the value. A press or key opens a parameter gesture
 * (source 0 for the pointer, 1 for the keyboard), the step itself goes through the base class, and
 * the release closes the gesture. valueChanged then marks the painter's label stale and shows an
 * open menu again. Menus finish asynchronously, so mOpenMenus and mReshowDismissals must match the
 * callbacks still due. The hover zone and rebuild flag live in the painter and cross to the render
 * thread.
 */
#include "ui/controls/WMKIndexedControl.h"

#include "definitions/ParameterValueText.h"
#include "ui/controls/WMKDrawingLookup.h"
#include "ui/controls/WMKIndexedControlPainter.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"
#include "ui/toolkit/widgets/WMKDrawableCustomComponent.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace juce
{

namespace indexed_control_detail
{

// Compared with the raw number of controlKind, as the painter does with its own constant; the two
// must stay equal or arrows are drawn where clicks ignore them.
constexpr std::int32_t selectorWithOuterArrows = 3;
// Inclusive limit: a menu dismissed 499 ms after the press still resets the parameter, at 500 ms
// it does not.
constexpr std::int64_t menuResetWindowMs = 499;
constexpr std::int64_t longPressMs = 250;

bool hasArrowZones(WMKParameterDefinition const& definition) noexcept
{
    auto const kind = static_cast<std::int32_t>(definition.controlKind);
    return kind == selectorWithOuterArrows || definition.controlKind == ControlKind::modeMenu;
}

WMKIndexedControl::Zone activeZone(WMKParameterDefinition const& definition) noexcept
{
    return {definition.trackOrigin.x, definition.trackOrigin.y, definition.trackSize.width,
            definition.trackSize.height};
}

/** A name from the definition tables: each byte one character (Latin-1). */
juce::String nameText(char const* name)
{
    // The cast to unsigned char matters: a byte such as 0xE9 must become character 0xE9, not a
    // negative number. A null name gives an empty string.
    juce::String text;
    if (name != nullptr)
        for (std::string_view bytes(name); unsigned char const c : bytes)
            text += static_cast<juce::juce_wchar>(c);
    return text;
}

/** Every colour of the drawing becomes colour; a gradient fill becomes a plain one. */
void recolour(juce::WMDrawingData& drawing, std::uint32_t colour)
{
    for (auto& item : drawing.items)
    {
        // An item with neither colour nor shader is left unfilled, otherwise a shape that is only
        // stroked would turn solid.
        if (item.fillColour != 0 || item.shader != nullptr)
            item.fillColour = colour;
        item.shader = nullptr;
        if (item.stroke)
            item.stroke->colour = colour;
        if (item.shadow)
            item.shadow->colour = colour;
    }
}

} // namespace indexed_control_detail

// Runs while the base class is being constructed, so it is static and may use nothing but the
// record. A valueMode of 1 marks a momentary control: it gets no typed entry, and its release
// writes the default back.
WMKControl::ControlOptions WMKIndexedControl::indexedOptions(WMKParameterDefinition const& definition) noexcept
{
    ControlOptions options;
    options.entryMode = definition.valueMode == 1 ? entryNone : entryTypeAhead;
    options.wrap = true;
    options.gestureHeldMouse = false;
    options.invertWheel = true;
    options.swallowKeyRepeats = true;
    options.tapTempo = definition.tapFactor != 0.0f;
    // A slider with a tap factor keeps tap tempo but does not take a plain click as a tap.
    options.tapOnClick = options.tapTempo && definition.controlKind != ControlKind::slider;
    return options;
}

// The order matters: the zones come first because the focus ring and painter copy mActiveRect, and
// valueChanged dereferences mIndexedPainter, so the painter must exist before the first update.
WMKIndexedControl::WMKIndexedControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment)
    : WMKControl(parameter, index, indexedOptions(parameterDefinitions.at(index)), std::move(environment))
{
    using namespace indexed_control_detail;
    mActiveRect = activeZone(mDefinition);
    auto const ax = static_cast<int>(mActiveRect.x);
    auto const ay = static_cast<int>(mActiveRect.y);
    auto const aw = static_cast<int>(mActiveRect.w);
    auto const ah = static_cast<int>(mActiveRect.h);
    // The anchor is never made visible; it only lends its screen rectangle to the menu. It reaches
    // 6 px beyond the active rectangle above and below: y 20 and height 22 become y 14 and height
    // 34. The max calls keep its size from going negative.
    mMenuAnchor.setBounds(ax, ay - 6, std::max(aw, 0), std::max(ah, -12) + 12);
    addChildComponent(mMenuAnchor);

    // Arrow zones reach this far into the active rectangle. With x 30, width 60 and an inset of
    // 12, the previous zone covers 0 to 42 and the next zone 78 to 120; both have the same width,
    // so they mirror each other when the side margins are equal.
    float const e = mDefinition.controlKind == ControlKind::modeMenu ? 22.0f : 12.0f;
    float const height = mDefinition.bounds.height;
    mPreviousZone = {0.0f, 0.0f, mActiveRect.x + e, height};
    mNextZone = {mActiveRect.x + mActiveRect.w - e, 0.0f, mActiveRect.x + e, height};

    setupFocusRing();

    // The shared pointer owns the painter and the raw pointer is a shortcut to it. The base holds
    // the same object through setPainter and mPainter, so all of them must be changed together.
    mIndexedPainterRef = std::make_shared<ControlPainter>(*this, &parameterDefinitions[index], mValue.load());
    mIndexedPainter = mIndexedPainterRef.get();
    mIndexedPainter->mActiveRect = mActiveRect;
    mIndexedPainter->animations[valueAnimation].setDuration(250.0f);
    mIndexedPainter->animations[typeAheadAnimation].setDuration(kPopMs);
    mIndexedPainter->animations[zoneHoverAnimation].setDuration(kZoneHoverMs);
    mIndexedPainter->animations[tapAnimation].setDuration(90.0f);
    setPainter(mIndexedPainterRef);
    mPainter = mIndexedPainterRef;
    if (mDefinition.noValueAnimation)
        mIndexedPainter->animations[valueAnimation].enabled = false;

    updateMouseCursor();
    updateFromParameterState();
    valueChanged();
    updateAnimations(true);
}

WMKIndexedControl::~WMKIndexedControl()
{
    mIndexedPainter = nullptr;
}

// Adjusts a copy of the current ring and hands it back. It runs before mPainter is replaced in the
// constructor, so the theme is read from the painter the base set up.
void WMKIndexedControl::setupFocusRing()
{
    auto ring = *getFocusRing();
    // The height left over around the track. The tests go from special to general: style 5 wins
    // over all, and a tall margin keeps the ring's existing offset. Bounds of 30 with a track of
    // 22 leave 8, which gives an offset of 2.
    float const boxHeight = mDefinition.bounds.height - mDefinition.trackSize.height;
    if (mDefinition.style == 5)
        ring.offset = 0.0f;
    else if (mDefinition.style == 0 && mDefinition.valueStyle == ValueStyle::onOff)
        ring.offset = 1.0f;
    else if (boxHeight < 10.0f)
        ring.offset = 2.0f;
    ring.x = mActiveRect.x;
    ring.y = ring.shape != 0 && ring.shape != 2 ? mActiveRect.y - 1.0f : mActiveRect.y;
    ring.width = mActiveRect.w;
    ring.height = mActiveRect.h;
    ring.cornerRadius = mDefinition.cornerRadius;
    std::int32_t const theme = mPainter->mDataMover.staged().theme;
    auto const& colour = mDefinition.accentColour[theme == 1 ? 1 : 0];
    // Rounds a channel to the nearest of 256 steps, so the ring matches a colour stored in bytes:
    // 0.5 becomes 128/255.
    auto const level = [](float c) { return std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    ring.colour = {level(colour.red), level(colour.green), level(colour.blue), 1.0f};
    ring.visible = true;
    setFocusRing(ring);
}

// mValue is normalised, so it is mapped to plain units and snapped to a step; callers can then
// cast the result to a choice number.
float WMKIndexedControl::currentChoice() const
{
    return quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, mValue.load()));
}

void WMKIndexedControl::restartPop()
{
    mIndexedPainter->animations[typeAheadAnimation].start();
    mNeedsRepaint = true;
}

// The fade starts only when the zone really changes. Restarting it on every mouse move would hold
// it at its beginning.
void WMKIndexedControl::setHoverZone(std::int32_t zone)
{
    if (mIndexedPainter->mHoverZone.exchange(zone) != zone)
    {
        mIndexedPainter->animations[zoneHoverAnimation].start();
        mNeedsRepaint = true;
    }
}

void WMKIndexedControl::setQuantisedDefault()
{
    setPlainValueAndNotify(mDefinition.defaultValue);
}

// ---- Pointer

void WMKIndexedControl::mouseDown(juce::MouseEvent const& e)
{
    // An exception must not leave a gesture open, since mouseUp could then close it long after the
    // failed step. The count is tested first because the failure may have come before the gesture
    // began.
    try
    {
        handlePress(e);
    }
    catch (...)
    {
        // The step is dropped; its gesture ends here rather than at the release.
        runGuarded([this] {
            if (mParameter->gestureCounts[0] > 0)
                mParameter->endGestureForSource(0);
        });
    }
}

// Leaves the gesture open on purpose: mouseUp ends it, so a press and the value written at its
// release form one change. Mouse button flags are removed so that the step sees keyboard modifiers
// alone.
void WMKIndexedControl::stepInGesture(bool up, int modifiers)
{
    mParameter->beginGestureForSource(0);
    int const keys = juce::ModifierKeys(modifiers).withoutMouseButtons().getRawFlags();
    if (up)
        stepUp(keys);
    else
        stepDown(keys);
}

// Offers the press to the base handlers first, and steps or opens the menu only when neither took
// it. Within that, the box comes before the arrow zones, and the halves are the last resort.
void WMKIndexedControl::handlePress(juce::MouseEvent const& e)
{
    bool handled = handleMouseDown(e);
    if (!handled)
        handled = handleModifierClick(e.mods.getRawFlags());
    if (!handled)
    {
        int const modifiers = e.mods.getRawFlags();
        bool insideBox = false;
        if (mDefinition.controlKind == ControlKind::choice)
        {
            // Style 0 steps up wherever it is pressed. Other styles test the rounded outline, so a
            // press in a cut-off corner counts as outside and falls through to the zones or
            // halves.
            if (mDefinition.style == 0)
            {
                stepInGesture(true, modifiers);
                insideBox = true;
            }
            else
            {
                juce::Path box;
                box.addRoundedRectangle(mActiveRect.x, mActiveRect.y, mActiveRect.w, mActiveRect.h,
                                        mDefinition.cornerRadius, mDefinition.cornerRadius, true, true, true, true);
                insideBox = box.contains(e.getPosition().toFloat(), 1.0f);
                if (insideBox)
                    stepInGesture(true, modifiers);
            }
        }
        if (!insideBox)
        {
            if (indexed_control_detail::hasArrowZones(mDefinition))
            {
                // The next zone is tested first here and in mouseMove. In a narrow control the
                // zones can overlap, and a different order would highlight one arrow and step by
                // the other.
                if (mNextZone.contains(e.position))
                    stepInGesture(true, modifiers);
                else if (mPreviousZone.contains(e.position))
                    stepInGesture(false, modifiers);
                else
                {
                    // The open menu takes the pointer, so the highlight is cleared now rather than
                    // waiting for a move or exit.
                    setHoverZone(0);
                    showChoiceMenu();
                }
            }
            else
            {
                // Splits at the middle of the active rectangle, not of the control: with x 10 and
                // width 40 the split is 30, so a press at 30 steps down and one at 31 steps up.
                stepInGesture(e.x > static_cast<int>(mActiveRect.x + mActiveRect.w * 0.5f), modifiers);
            }
        }
    }

    // Linked controls also pass a Shift or Command press to the parent, in the parent's
    // coordinates. This happens even when the press was already handled above; momentary controls
    // are left out.
    auto const& group = mDefinition.linkGroup;
    auto const keys = juce::ModifierKeys::currentModifiers;
    if ((group.first != 0 || group.second != 0 || group.third != 0) && mDefinition.valueMode != 1
        && (keys.isShiftDown() || keys.isCommandDown()))
        if (auto* parent = getParentComponent())
            parent->mouseDown(e.getEventRelativeTo(parent));
}

// For a momentary control the default is written before the gesture ends, so press and release
// belong to one gesture. Holding Shift skips that and leaves the control on. The base call comes
// last and runs even if the guarded part failed.
void WMKIndexedControl::mouseUp(juce::MouseEvent const& e)
{
    if (!mDragging)
        return;
    runGuarded([&] {
        try
        {
            if (mDefinition.valueMode == 1 && !e.mods.isShiftDown())
            {
                // A quick click is still showing the pop of its press; after more than 250 ms that
                // pop is over, so the release gets its own.
                if (e.eventTime.toMilliseconds() - mMouseDownTime > indexed_control_detail::longPressMs)
                    restartPop();
                setQuantisedDefault();
            }
        }
        catch (...)
        {
            // Closes the gesture before the exception travels on, because the normal close below
            // is skipped.
            if (mParameter->gestureCounts[0] > 0)
                mParameter->endGestureForSource(0);
            throw;
        }
        if (mParameter->gestureCounts[0] > 0)
            mParameter->endGestureForSource(0);
    });
    WMKControl::mouseUp(e);
}

void WMKIndexedControl::mouseMove(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (indexed_control_detail::hasArrowZones(mDefinition))
            setHoverZone(mNextZone.contains(e.position) ? 2 : mPreviousZone.contains(e.position) ? 1 : 0);
        bool const inside = mActiveRect.contains(e.position);
        // The tooltip is rebuilt on crossing the edge only, not on each move.
        if (inside != mPointerInActiveRect)
        {
            mPointerInActiveRect = inside;
            updateChoiceTooltip(currentChoice());
        }
    });
    WMKControl::mouseMove(e);
}

void WMKIndexedControl::mouseExit(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (mPointerInActiveRect)
        {
            mPointerInActiveRect = false;
            updateChoiceTooltip(currentChoice());
        }
        setHoverZone(0);
    });
    WMKControl::mouseExit(e);
}

// ---- Keys

bool WMKIndexedControl::keyDown(juce::WMKKeyHandler::HeldKey& key)
{
    bool const returnKey = key.key.getKeyCode() == juce::KeyPress::returnKey;
    bool const typing = mEntryText.text.isNotEmpty();
    bool const choiceEntry = mOptions.entryMode == entryNone || mOptions.entryMode == entryTypeAhead;
    if (!returnKey || typing || !choiceEntry)
        return WMKControl::keyDown(key);
    if (!hasKeyboardFocus(true))
        return false;
    try
    {
        // A two-way switch toggles by stepping up, as stepping wraps. Its keyboard gesture stays
        // open until keyUp, while the menu path opens none.
        if (!indexed_control_detail::hasArrowZones(mDefinition) && mDefinition.steps == 2.0f)
        {
            mParameter->beginGestureForSource(1);
            stepUp(0);
        }
        else if (mOpenMenus <= 0)
        {
            showChoiceMenu();
        }
    }
    catch (...)
    {
        runGuarded([this] { endKeyboardGestureIfOpen(); });
    }
    // The key counts as used even if the step failed, so it is not passed on.
    return true;
}

bool WMKIndexedControl::keyUp(juce::WMKKeyHandler::HeldKey& key)
{
    // An open keyboard gesture means that this release ends a step begun in keyDown or
    // beginKeyStep. Without one, arrow keys are still claimed, as their press belonged to this
    // control.
    if (mParameter->gestureCounts[1] > 0)
    {
        runGuarded([&] {
            try
            {
                if (mDefinition.valueMode == 1 && !key.key.getModifiers().isShiftDown())
                    setQuantisedDefault();
            }
            catch (...)
            {
                endKeyboardGestureIfOpen();
                throw;
            }
            endKeyboardGestureIfOpen();
        });
        if (key.time - key.pressTime > indexed_control_detail::longPressMs)
            restartPop();
        return true;
    }
    int const code = key.key.getKeyCode();
    return code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey
           || code == juce::KeyPress::rightKey;
}

void WMKIndexedControl::beginKeyStep(juce::WMKKeyHandler::HeldKey const& key)
{
    // Repeats join the gesture of the first press. Opening one for each repeat would leave the
    // count above zero after the single close in keyUp.
    if (!key.isRepeat)
        mParameter->beginGestureForSource(1);
    int const code = key.key.getKeyCode();
    int const modifiers = key.key.getModifiers().getRawFlags();
    // In a list of choices Up goes to the previous one.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        stepDown(modifiers);
    else
        stepUp(modifiers);
}

void WMKIndexedControl::stepUp(int modifiers)
{
    WMKControl::stepUp(modifiers);
    restartPop();
}

void WMKIndexedControl::stepDown(int modifiers)
{
    WMKControl::stepDown(modifiers);
    restartPop();
}

// ---- Value, tooltip and menu

void WMKIndexedControl::valueChanged()
{
    // The painter's label cache follows the value.
    mIndexedPainter->mNeedsRebuild = true;
    // With one menu open, mReshowDismissals becomes 1 and the count rises to 2. The old menu's
    // callback brings both down by one, and the new menu remains counted. The marks must be set
    // before showing, since showing is what dismisses.
    runGuarded([this] {
        updateChoiceTooltip(currentChoice());
        if (mOpenMenus > 0)
        {
            // Showing again dismisses every menu of ours still open; their callbacks must not reset.
            mReshowDismissals = mOpenMenus;
            showChoiceMenu();
        }
    });
}

void WMKIndexedControl::updateChoiceTooltip(float choice)
{
    // The range test guards the array access: with 5 labels, choices 0 to 4 show their label, and
    // anything else falls back to the parameter's name.
    auto const& labels = mDefinition.longLabels;
    if (mPointerInActiveRect && choice >= 0.0f && choice < static_cast<float>(labels.size()))
        setTooltipText(juce::String::fromUTF8(labels[static_cast<std::size_t>(choice)]));
    else
        setTooltipText(indexed_control_detail::nameText(mDefinition.name));
}

// Item ids are choice + 1 because the menu reports 0 for a dismissal. A maxValue of 3 gives
// choices 0 to 3 and ids 1 to 4; hidden choices leave gaps, so an id still names its choice.
juce::PopupMenu WMKIndexedControl::buildChoiceMenu()
{
    auto const current = static_cast<int>(currentChoice());
    Painter::Data const& display = mPainter->mDataMover.staged();
    std::uint32_t const labelColour = scaffold->findColour(menuLabelColourId);
    auto const& hidden = mParameter->hiddenChoices;

    juce::PopupMenu menu;
    for (int i = 0; static_cast<float>(i) <= mDefinition.maxValue; ++i)
    {
        // The hidden list may be shorter than the range; choices beyond its end are shown.
        if (static_cast<std::size_t>(i) < hidden.size() && hidden[static_cast<std::size_t>(i)])
            continue;
        bool const enabled = mParameter->isValueAllowed(static_cast<float>(i));
        bool const ticked = i == current;

        juce::WMDrawingData label;
        loadChoiceLabels(label, *mDrawing, static_cast<int>(mIndex), i, display.language, display.theme);
        // The drawn label is used only for tinted menus that have one; otherwise the item shows
        // the formatted value as text.
        if (!label.items.empty() && mDefinition.tintedMenu)
        {
            indexed_control_detail::recolour(label, labelColour);
            juce::PopupMenu::Item item;
            item.itemID = i + 1;
            item.isEnabled = enabled;
            item.isTicked = ticked;
            item.customComponent = new juce::WMKDrawableCustomComponent(item, label, label);
            menu.addItem(std::move(item));
        }
        else
        {
            auto const text = formatParameterValue(mIndex, false, display.language, false, static_cast<float>(i));
            menu.addItem(i + 1, juce::String::fromUTF8(text.text.c_str()), enabled, ticked);
        }
    }
    return menu;
}

juce::PopupMenu::Options WMKIndexedControl::choiceMenuOptions()
{
    auto const current = static_cast<int>(currentChoice());
    return juce::PopupMenu::Options()
        .withTargetComponent(this)
        .withTargetScreenArea(mMenuAnchor.getScreenBounds())
        .withItemThatMustBeVisible(0)
        .withMinimumWidth(static_cast<int>(mActiveRect.w))
        .withMaximumNumColumns(1)
        .withStandardItemHeight(22)
        .withInitiallySelectedItem(current + 1);
}

void WMKIndexedControl::showChoiceMenu()
{
    // The menu is built before the others are dismissed. Keys are suspended before it shows, and
    // finishMenu lifts that when the last counted menu is gone.
    auto menu = buildChoiceMenu();
    juce::PopupMenu::dismissAllActiveMenus();
    mKeysSuspended = true;
    mMenuSignal.emit(true);
    menu.showMenuAsync(choiceMenuOptions(), juce::ModalCallbackFunction::forComponent(choiceMenuFinished, this));
    ++mOpenMenus;
    mNeedsRepaint = true;
}

void WMKIndexedControl::choiceMenuFinished(int result, WMKIndexedControl* control)
{
    if (control != nullptr)
        runGuarded([&] { control->finishMenu(result); });
}

void WMKIndexedControl::finishMenu(int result)
{
    // A zero result is taken as the echo of a re-show while such echoes are due, and only
    // afterwards as a dismissal by the user.
    bool const ownDismissal = result == 0 && mReshowDismissals > 0;
    if (ownDismissal)
        --mReshowDismissals;
    try
    {
        if (result == 0 && !ownDismissal)
        {
            bool const soon = mEnvironment.wallClock() - mMouseDownTime <= indexed_control_detail::menuResetWindowMs;
            if (soon && mKeyFocusMode == 0)
                changeInGesture(0, [this] { setNormalisedValueAndNotify(parameterToNormalised(mIndex, mDefinition.defaultValue)); });
        }
        else if (result > 0)
        {
            changeInGesture(0, [&] { setPlainValueAndNotify(static_cast<float>(result - 1)); });
        }
    }
    catch (...)
    {
        // The change is dropped; the menu bookkeeping below still runs.
    }
    // Runs on every path, or keys would stay suspended. With a second menu still counted, neither
    // the keys nor the signal change yet.
    if (mOpenMenus > 0)
        --mOpenMenus;
    if (mOpenMenus <= 0)
    {
        mKeysSuspended = false;
        mMenuSignal.emit(false);
    }
    mNeedsRepaint = true;
}

// Called for menu items and by the painter, so it touches no control state.
void WMKIndexedControl::loadChoiceLabels(juce::WMDrawingData& out, juce::WMDrawingJSON& file, int index, int choice,
                                         int language, int theme)
{
    using namespace indexed_control_detail;
    try
    {
        // The language must be merged before the snapshot is taken, or its labels would be absent
        // from it. The references below point into the snapshot, so document has to stay in scope
        // until out is built.
        file.mergeTranslationsFor(language);
        std::string const style = theme == 1 ? "dark" : "default";
        auto const document = file.snapshot();
        auto const& translations = drawingMember(*document, "param-string-translations");
        auto const& node = drawingMember(drawingMember(translations, std::to_string(index)),
                                         std::to_string(choice));
        std::string code = drawingLanguageCode(language);
        if (!node.is_object() || !node.contains(code))
            code = "en";
        out = juce::WMDrawingData(drawingMember(node, code), style, {});
    }
    catch (...)
    {
        // A drawing that cannot be built is left out.
        out = {};
    }
}

} // namespace juce
