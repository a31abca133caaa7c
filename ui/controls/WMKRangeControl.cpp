/*
 * Joins two sliders into one control for a lower and an upper value, with a band drawn between
 * their handles. The sliders are child components and also listen to this component's mouse
 * events, and arrow keys go to both. A moved handle or a press sets mDirty, and updateAnimations()
 * then reads both handle centres and writes band, colour and positions to the painter's record.
 * The painter's paint() works from that record and borrows the lower slider's painter for the
 * background and label drawings.
 */
#include "ui/controls/WMKRangeControl.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "definitions/DefinitionTables.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace range_control_detail
{
constexpr float ringOutset = 2.5f;

// The search starts at the component itself and gives null when no editor encloses it.
juce::AudioProcessorEditor* enclosingEditor(juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(c))
            return editor;
    return nullptr;
}

bool effectivelyEnabled(juce::Component const& component)
{
    for (auto const* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace range_control_detail

// ---- Construction

WMKRangeControl::WMKRangeControl(juce::WMKAudioParameter* a, std::uint32_t i, juce::WMKAudioParameter* b,
                                 std::uint32_t j, juce::WMKControl::Environment environment)
    : WMKFocusRing(static_cast<std::int32_t>(i)), WMKKeyHandler(environment.wallClock, environment.keyIsDown)
{
    mLower = std::make_shared<juce::WMKSlider>(a, i, 1, static_cast<std::uint32_t>(parameterDefinitions.at(i).thumbSize),
                                               environment);
    mUpper = std::make_shared<juce::WMKSlider>(b, j, 2, static_cast<std::uint32_t>(parameterDefinitions.at(j).thumbSize),
                                               environment);

    addKeyListener(this);
    swallowRepeats = mLower->getOptions().swallowKeyRepeats;
    auto ring = *getFocusRing();
    ring.offset = range_control_detail::ringOutset;
    setFocusRing(ring);

    for (auto* half : {mLower.get(), mUpper.get()})
    {
        half->setVisible(true);
        // addChildComponent() leaves visibility as it is, so the halves are made visible
        // beforehand.
        addChildComponent(half);
    }
    for (auto* half : {mLower.get(), mUpper.get()})
    {
        half->handleMoved.connect(this, &WMKRangeControl::markDirty);
        half->enablementChangedSignal.connect(this, &WMKRangeControl::updateClickability);
    }
    // The connection above reacts to later signals, so the starting state has to be worked out
    // here.
    updateClickability();
    // Events on this component itself, outside the halves, reach both sliders, so one drag can
    // move the two together. False leaves out events from nested children, which would otherwise
    // reach a slider a second time.
    addMouseListener(mLower.get(), false);
    addMouseListener(mUpper.get(), false);
    setWantsKeyboardFocus(true);

    mPainter = std::make_shared<Painter>(*this, mLower->getSliderPainter());
    setPainter(mPainter);
    updateAnimations(true);
}

WMKRangeControl::~WMKRangeControl()
{
    // The component holds plain pointers to its listeners, so they are taken off while the halves
    // still exist.
    removeKeyListener(this);
    removeMouseListener(mLower.get());
    removeMouseListener(mUpper.get());
}

void WMKRangeControl::markDirty()
{
    mDirty = true;
}

void WMKRangeControl::updateClickability()
{
    using namespace range_control_detail;
    // One disabled half, or a disabled parent, turns clicks off for the whole control, because a
    // press on it is passed to both halves.
    bool const enabled = effectivelyEnabled(*mLower) && effectivelyEnabled(*mUpper);
    setInterceptsMouseClicks(enabled, enabled);
}

void WMKRangeControl::resized()
{
    auto const& track = mLower->getGeometry().track;
    // The halves meet at the middle row of the lower slider's track, rounded down: a track at y =
    // 30 with height 5 gives 32. Sharing c leaves neither gap nor overlap, and the max() calls
    // keep heights from going negative in a very small control.
    int const c = static_cast<int>(track.y + track.h * 0.5f);
    mLower->setBounds(0, 0, getWidth(), std::max(c, 0));
    mUpper->setBounds(0, c, getWidth(), std::max(getHeight() - c, 0));
}

// ---- Mouse

void WMKRangeControl::mouseDown(juce::MouseEvent const& e)
{
    if (e.mods.isPopupMenu())
    {
        passMouseDownToParent(*this, e);
        return;
    }
    // The exchange marks the control dirty on a change of state, not on a repeated press.
    if (!mPressed.exchange(true))
        mDirty = true;
}

void WMKRangeControl::mouseUp(juce::MouseEvent const&)
{
    if (mPressed.exchange(false))
        mDirty = true;
}

// ---- Keys and focus

void WMKRangeControl::passFocusOn()
{
    // The enclosing editor gets the focus if it can take it; otherwise the component that has the
    // focus gives it up.
    auto* editor = range_control_detail::enclosingEditor(this);
    if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool WMKRangeControl::keyDown(juce::WMKKeyHandler::HeldKey& key)
{
    int const code = key.key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        passFocusOn();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey
        || code == juce::KeyPress::rightKey)
    {
        // A half whose change fails (a throwing listener) drops it; the other half still steps.
        for (auto* half : {mLower.get(), mUpper.get()})
        {
            try
            {
                half->beginKeyStep(key);
            }
            catch (...)
            {
            }
        }
        // An arrow key counts as used even when both halves failed, so it does not travel on to
        // other handlers.
        return true;
    }
    if (code == juce::KeyPress::tabKey)
    {
        // An exact match: shift alone goes backwards, while shift with another modifier goes
        // forwards.
        bool const backwards = key.key.getModifiers().getRawFlags() == juce::ModifierKeys::shiftModifier;
        moveKeyboardFocusToSibling(!backwards);
        return true;
    }
    // Matched on the typed character, not the key code, so it follows the keyboard layout.
    if (key.key.getTextCharacter() == 0x60)
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

bool WMKRangeControl::keyUp(juce::WMKKeyHandler::HeldKey& key)
{
    // Both calls are made before the results are combined; a direct || would skip the upper half
    // whenever the lower one returned true.
    bool const lower = mLower->keyUp(key);
    bool const upper = mUpper->keyUp(key);
    return lower || upper;
}

void WMKRangeControl::focusGained(juce::Component::FocusChangeType cause)
{
    // Focus set directly by code is handed on, while focus gained by a click or the Tab key stays
    // here.
    if (cause == juce::Component::focusChangedDirectly)
        passFocusOn();
}

void WMKRangeControl::focusLost(juce::Component::FocusChangeType)
{
    // A release after this point goes to another component, so held keys are let go now.
    releaseAllKeys();
    mDirty = true;
}

std::unique_ptr<juce::ComponentTraverser> WMKRangeControl::createKeyboardFocusTraverser()
{
    // While this component itself has the focus, forward leads to the upper half and backward to
    // the lower. In other cases the parent's order applies, so that focus can move on out of the
    // control.
    if (hasKeyboardFocus(false))
        return std::make_unique<WMKKeyboardFocusTraverser>(*mLower, *mUpper);
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return juce::Component::createKeyboardFocusTraverser();
}

// ---- Animation update

bool WMKRangeControl::updateAnimations(bool force)
{
    force = force || hasKeyboardFocus(false);
    // Cleared before the handles are read, so a move that arrives during this pass causes another
    // one.
    bool const dirty = mDirty.exchange(false);
    // Both halves are updated before the test, so a change in one never keeps the other from
    // advancing.
    bool const lowerChanged = mLower->updateAnimations(force);
    bool const upperChanged = mUpper->updateAnimations(force);
    if (!(force || dirty || lowerChanged || upperChanged))
    {
        updateOpacity();
        return false;
    }

    auto const p1 = mLower->handleCentre();
    auto const p2 = mUpper->handleCentre();
    auto const& geometry = mLower->getGeometry();
    float const g = geometry.halfGap;
    // Centres the band on the track, with halfGap as its full height: a track at y = 40 with
    // height 10 and a gap of 6 gives a band from 42 to 48.
    float const m = geometry.track.y + geometry.track.h / 2.0f - g / 2.0f;
    std::int32_t const theme = mLower->getSliderPainter()->mDataMover.staged().theme;
    std::uint32_t const colour = juce::WMKControl::Painter::controlColour(mLower->getDefinition(), theme);
    {
        auto const staged = mPainter->mDataMover.write();
        staged.value->lowerCentre = {p1.x, p1.y};
        staged.value->upperCentre = {p2.x, p2.y};
        staged.value->band = {p1.x, m, p2.x, m + g};
        // Forced opaque here; the painter sets its own alpha for the band and its edges, and
        // relies on this one for the connecting lines.
        staged.value->bandColour = colour | 0xff000000u;
    }

    auto ring = *getFocusRing();
    // The ring needs a positive width, so it is hidden when the handles share a position or have
    // crossed.
    if (p2.x > p1.x)
    {
        ring.x = p1.x;
        ring.y = ring.shape != 0 && ring.shape != 2 ? m - 1.0f : m;
        ring.width = p2.x - p1.x;
        ring.height = g;
        ring.cornerRadius = 0.0f;
        ring.colour = {static_cast<float>((colour >> 16) & 0xffu) / 255.0f,
                       static_cast<float>((colour >> 8) & 0xffu) / 255.0f, static_cast<float>(colour & 0xffu) / 255.0f,
                       1.0f};
        ring.visible = true;
    }
    else
    {
        ring.visible = false;
    }
    setFocusRing(ring);

    updateOpacity();
    // Raised after the record is written, so whatever acts on the flag finds the new positions.
    scaffold->dirty.exchange(true);
    return true;
}

void WMKRangeControl::updateOpacity()
{
    float const inactive = mLower->getSliderPainter()->mDataMover.staged().inactive;
    // Fully inactive gives 0.4 of 255, which is level 102. Comparing whole levels avoids calling
    // setAlpha() for differences too small to show.
    int const alpha = std::clamp(static_cast<int>(std::lround((1.0f - 0.6f * inactive) * 255.0f)), 0, 255);
    if (alpha != static_cast<int>(std::lround(getAlpha() * 255.0f)))
        setAlpha(static_cast<float>(alpha) / 255.0f);
}

// ---- Painter

WMKRangeControl::Painter::Painter(juce::WMKRangeControl& owner,
                                  std::shared_ptr<juce::WMKSlider::ControlPainter> lowerPainter)
    : PainterBase(0, owner.scaffold.get()), mLowerPainter(std::move(lowerPainter))
{
    // Gives paint() a record to read before updateAnimations() has written the first real one.
    mDataMover.publish();
}

std::uint32_t WMKRangeControl::Painter::overlaid(std::uint32_t colour, std::uint32_t overlay)
{
    // Blends the overlay in by its own alpha: 0x80ffffff over opaque black gives a mid grey.
    return juce::Colour(colour).overlaidWith(juce::Colour(overlay)).getARGB();
}

void WMKRangeControl::Painter::paint(SkCanvas* canvas)
{
    Data const data = *mDataMover.read();
    // With no snapshot passed, the loader reads the lower painter's latest record and returns
    // early if the drawings still match it.
    loadParameterDrawings(*mLowerPainter, nullptr);
    mLowerPainter->mBackgroundDrawing.draw(canvas);
    mLowerPainter->mLabelDrawing.draw(canvas);

    auto const& band = data.band;
    SkPaint paint;
    paint.setAntiAlias(false);
    // The colour is lightened first and its alpha then replaced, so the band is about a quarter
    // opaque whatever the accent.
    paint.setColor((overlaid(data.bandColour, 0x80ffffffu) & 0x00ffffffu) | 0x40000000u);
    canvas->drawRect(SkRect::MakeLTRB(band.left, band.top, band.right, band.bottom), paint);

    SkPath edges;
    edges.moveTo(band.left, band.top);
    edges.lineTo(band.right, band.top);
    edges.moveTo(band.left, band.bottom);
    edges.lineTo(band.right, band.bottom);
    paint.setStyle(SkPaint::kStroke_Style);
    // In Skia a stroke width of zero is a hairline, one pixel wide at any scale.
    paint.setStrokeWidth(0.0f);
    paint.setColor((overlaid(data.bandColour, 0x40ffffffu) & 0x00ffffffu) | 0x59000000u);
    canvas->drawPath(edges, paint);

    paint.setStrokeWidth(2.0f);
    paint.setColor(overlaid(data.bandColour, 0x59808080u));
    // The band's ends were taken from the handles' x positions, so both connecting lines are
    // vertical.
    canvas->drawLine(band.left, band.bottom + 0.5f, data.lowerCentre.x, data.lowerCentre.y, paint);
    canvas->drawLine(band.right, band.top - 0.5f, data.upperCentre.x, data.upperCentre.y, paint);
}

// ---- Focus traverser

WMKRangeControl::WMKKeyboardFocusTraverser::WMKKeyboardFocusTraverser(juce::WMKSlider& lower, juce::WMKSlider& upper)
    : mLower(lower), mUpper(upper)
{
}

// Null tells the caller that this half cannot take the focus at present. The traverser's answers
// depend on the halves alone and ignore the component passed in.
juce::Component* WMKRangeControl::WMKKeyboardFocusTraverser::ifFocusable(juce::WMKSlider& half)
{
    return half.getWantsKeyboardFocus() && half.isEnabled() ? &half : nullptr;
}

juce::Component* WMKRangeControl::WMKKeyboardFocusTraverser::getDefaultComponent(juce::Component*)
{
    return ifFocusable(mLower);
}

juce::Component* WMKRangeControl::WMKKeyboardFocusTraverser::getNextComponent(juce::Component*)
{
    return ifFocusable(mUpper);
}

juce::Component* WMKRangeControl::WMKKeyboardFocusTraverser::getPreviousComponent(juce::Component*)
{
    return ifFocusable(mLower);
}

} // namespace juce
