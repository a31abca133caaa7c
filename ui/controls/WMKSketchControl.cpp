/*
 * Lays a focusable control over a handle that its host drags. The control handles hover, tooltip
 * and focus itself and passes mouse events on in the host's coordinates. setHandle writes the
 * handle's rectangle and radius into the painter's atomics and hitTest reads them back, so clicks
 * follow the geometry given to the painter. updatePainterData rebuilds the value text and the
 * tooltip. The host may be null; mouse events then stop here.
 */
#include "ui/controls/WMKSketchControl.h"

#include "definitions/DefinitionTables.h"
#include "ui/controls/WMKControlPainter.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace sketch_control_detail
{
// Rounds a channel to the nearest level a byte can hold, clamping first: 0.25 becomes 63.75, then
// 64, then 64 / 255 = 0.251, and 1.2 becomes 1.
float byteLevel(float channel)
{
    return std::nearbyint(std::clamp(channel, 0.0f, 1.0f) * 255.0f) / 255.0f;
}
} // namespace sketch_control_detail

WMKControl::ControlOptions WMKSketchControl::sketchOptions(WMKParameterDefinition const& definition) noexcept
{
    ControlOptions options;
    if (definition.valueStyle == ValueStyle::choice)
        options.entryMode = entryTypeAhead;
    else if (definition.valueStyle == ValueStyle::hertz)
        options.entryMode = entryNumberOrNote;
    else
        options.entryMode = entryNumber;
    options.wrap = definition.valueStyle == ValueStyle::choice;
    options.gestureHeldMouse = true;
    options.invertWheel = false;
    setTapOptions(options, definition);
    return options;
}

WMKSketchControl::WMKSketchControl(juce::WMKAudioParameter* parameter, std::uint32_t index, juce::Component* host,
                                   Environment environment)
    : WMKControl(parameter, index, sketchOptions(parameterDefinitions.at(index)), std::move(environment)),
      mSketchHost(host)
{
    // The base starts with the record's name, converted byte by byte, as tooltip.
    mName = mTooltipText;
    // The hit test alone decides which clicks the control takes.
    setInterceptsMouseClicks(false, false);
    setMouseClickGrabsKeyboardFocus(true);

    auto ring = *getFocusRing();
    ring.offset = 2.0f;
    setFocusRing(ring);

    mSketchPainterRef = std::make_shared<ControlPainter>(*this, &parameterDefinitions[index], mValue.load());
    // The shared reference keeps the painter alive. This plain pointer is what setHandle and
    // hitTest follow without a null test, so it is set before the control can be used.
    mSketchPainter = mSketchPainterRef.get();
    installKindPainter(mSketchPainterRef);

    updateMouseCursor();
    updateFromParameterState();
    valueChanged();
    updateAnimations(true);
}

WMKSketchControl::~WMKSketchControl()
{
    mSketchPainter = nullptr;
}

void WMKSketchControl::setHandle(juce::Point<float> position, juce::Point<float> extent, float radius)
{
    mSketchPainter->mHandleRect.store({position.x, position.y, extent.x, extent.y});
    mSketchPainter->mHandleRadius.store(radius);

    auto ring = *getFocusRing();
    ring.x = position.x;
    // Ring shapes other than 0 and 2 sit one pixel higher: y = 20 with shape 1 gives 19.
    ring.y = ring.shape != 0 && ring.shape != 2 ? position.y - 1.0f : position.y;
    ring.width = extent.x;
    ring.height = extent.y;
    ring.cornerRadius = radius;
    // The default theme's colour whatever the theme.
    auto const& colour = mDefinition.accentColour[0];
    using sketch_control_detail::byteLevel;
    ring.colour = {byteLevel(colour.red), byteLevel(colour.green), byteLevel(colour.blue), 1.0f};
    ring.visible = true;
    setFocusRing(ring);

    // Storing the atomics schedules no paint, so the flag is raised here, once rectangle, radius
    // and ring are in place.
    mNeedsRepaint.exchange(true);
}

void WMKSketchControl::mouseMove(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (mSketchHost != nullptr)
            mSketchHost->mouseMove(e.getEventRelativeTo(mSketchHost));
    });
}

void WMKSketchControl::mouseEnter(juce::MouseEvent const& e)
{
    runGuarded([&] {
        mHovered = true;
        if (mTooltipsEnabled.load() && !mPublished)
            publishTooltip();
        if (mSketchHost != nullptr)
            mSketchHost->mouseEnter(e.getEventRelativeTo(mSketchHost));
    });
}

void WMKSketchControl::mouseExit(juce::MouseEvent const& e)
{
    runGuarded([&] {
        withdrawTooltip();
        mHovered = false;
        if (mSketchHost != nullptr)
            mSketchHost->mouseExit(e.getEventRelativeTo(mSketchHost));
    });
}

void WMKSketchControl::mouseDown(juce::MouseEvent const& e)
{
    runGuarded([&] {
        pressed(e);
        if (mSketchHost != nullptr)
            mSketchHost->mouseDown(e.getEventRelativeTo(mSketchHost));
    });
}

// Withdraws the tooltip, then settles focus. In mKeyFocusMode 0 a single press takes it; in other
// modes it takes the second click of a series. A press that leaves the control without focus hands
// it back to the editor.
void WMKSketchControl::pressed(juce::MouseEvent const& e)
{
    withdrawTooltip();
    mHovered = false;
    if (getWantsKeyboardFocus() && isEnabled() && (mKeyFocusMode == 0 || e.getNumberOfClicks() == 2))
        grabKeyboardFocus();
    if (!hasKeyboardFocus(false))
        returnFocusToEditor();
}

void WMKSketchControl::mouseDrag(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (mSketchHost != nullptr)
            mSketchHost->mouseDrag(e.getEventRelativeTo(mSketchHost));
    });
}

void WMKSketchControl::mouseUp(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (mSketchHost != nullptr)
            mSketchHost->mouseUp(e.getEventRelativeTo(mSketchHost));
    });
}

bool WMKSketchControl::hitTest(int x, int y)
{
    auto const& painter = *mSketchPainter;
    if (mPassThroughWhenHidden.load() && painter.mHandleHidden.load())
        return false;
    // Until setHandle gives a positive size the rectangle is empty and the control takes no
    // clicks.
    auto const r = painter.mHandleRect.load();
    if (r.w <= 0.0f || r.h <= 0.0f)
        return false;
    float const radius = painter.mHandleRadius.load();
    juce::Path handle;
    handle.addRoundedRectangle(r.x, r.y, r.w, r.h, radius, radius, true, true, true, true);
    return handle.contains(static_cast<float>(x), static_cast<float>(y), 1.0f);
}

void WMKSketchControl::focusGained(juce::Component::FocusChangeType cause)
{
    // Raises the control among its siblings, so they do not cover its ring; false means toFront
    // makes no focus request of its own.
    runGuarded([this] { toFront(false); });
    WMKControl::focusGained(cause);
}

juce::String WMKSketchControl::tooltipFor() const
{
    if (!mValueInTooltip.load())
        return mName;
    // The language lives in the painter's staging record.
    std::int32_t const language = mPainter->mDataMover.staged().language;
    // The normalised value is mapped to the parameter's range and quantised to the fine step
    // before it is turned into text.
    float const plain =
        quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, mValue.load()));
    return mName + ": " + mParameter->getDisplayText(language, plain);
}

void WMKSketchControl::updatePainterData()
{
    // The exchange stands first, so the dirty flag is cleared even while typed text is present.
    // Typed text forces a rebuild at each update.
    if (mPainterDataDirty.exchange(false) || mEntryText.text.isNotEmpty())
        makeValueTextData();
    setTooltipText(tooltipFor());
}

} // namespace juce
