#pragma once

#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"

#include <cstdint>
#include <memory>

namespace juce
{

/**
    The control of kind 6: a box showing the value as text, changed by a drag
    measured over a fixed span of pixels (a fine drag moves whole steps every
    few pixels), the wheel, arrow keys and typed entry. Its painter draws the
    value text and, for styles other than 9 and 11's text-only look, a value
    bar with a knob on its edge.

    Threads: message thread; the painter paints on the render thread from the
    committed snapshot and owns its shown fraction.
*/
class WMKNumberControl : public juce::WMKControl
{
public:
    class ControlPainter;

    /** The least number of pixels a drag needs to cross the whole range. */
    static constexpr float kMinimumDragSpan = 124.0f;

    /** Parameter index above 47: std::out_of_range("array::at"). */
    WMKNumberControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment = {});
    ~WMKNumberControl() override;

    /** The options a number control of this record is built with. */
    static ControlOptions numberOptions(WMKParameterDefinition const& definition) noexcept;

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void updateMouseCursor() override;
    void updatePainterData() override;
    /** start + the drag along the record's axis over the fixed span, clamped and quantised; no inversion. */
    float setValueFromDrag(StepGranularity mode, float start, Delta delta) override;

    Rect getActiveRect() const noexcept { return mActiveRect; }
    float getDragSpan() const noexcept { return mDragSpan; }
    ControlPainter& getNumberPainter() const noexcept { return *mNumberPainter; }

private:
    void drag(juce::MouseEvent const& e);
    void fineDrag(juce::MouseEvent const& e, int distance);
    void setupFocusRing();

    Rect mActiveRect;
    float mDragSpan = kMinimumDragSpan;
    /** A press that neither the base nor a modifier click took started a drag. */
    bool mDragUnderWay = false;
    std::shared_ptr<ControlPainter> mNumberPainterRef;
    ControlPainter* mNumberPainter = nullptr;
};

/**
    Draws the number box: style 11 a thin bar under the text, style 9 the
    clipped text alone, any other style a translucent fill up to the value
    with a line and a knob on its edge, the text kept clear of them.
*/
class WMKNumberControl::ControlPainter : public juce::WMKControl::Painter
{
public:
    ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition, float initialValue,
                   Rect activeRect, bool vertical);

    void paintControl(SkCanvas* canvas, Data const& data) override;

    /** The knob radius at fill fraction f: 2 sqrt|1 - 2f| + 2 (4 at either end, 2 in the middle). */
    static float knobRadius(float fraction) noexcept;

    Rect const mActiveRect;
    /** 1 when the bar grows upward. */
    std::int32_t const mVertical;
    /** The eased fill fraction the bar styles draw. Render thread. */
    float mShownFraction = 0.0f;

private:
    void advanceShownFraction(float target);
    void paintBar(SkCanvas* canvas, Data const& data, std::uint32_t rgb);
};

} // namespace juce
