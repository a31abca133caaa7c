#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    The control of kind 0: a handle that moves along a straight track. The
    handle eases to the value, presses on the scale's click targets set their
    value, a fine drag moves in whole fine steps, and the small round handle
    (style 10) grows to show the value text while it is adjusted finely.
    Styles: 0 large handle, 1 outlined handle, 10 small round handle,
    11 value line without a handle body.

    A range control builds two sliders as its halves (half 1 the first,
    half 2 the second), stacked above and below its track's centre line.

    Threads: message thread, except the painter, which reads the geometry
    (written at construction only) and the handle rectangle, published
    whole through one 16-byte atomic.
*/
class WMKSlider : public juce::WMKControl
{
public:
    class ControlPainter;

    /** A rectangle {x, y, w, h}; 16 bytes, handed to the painter whole. */
    struct alignas(16) Rect
    {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };

    /** What the painter, the hit test and the range control read; fixed after construction. */
    struct Geometry
    {
        WMKParameterDefinition const* definition = nullptr;
        /** 0 an ordinary slider, 1 the first half of a range control, 2 the second half. */
        std::int32_t half = 0;
        float handleLength = 0.0f;
        /** The handle length for style 10, else 20. */
        float handleThickness = 20.0f;
        /** The record's active rectangle. */
        Rect track;
        /** 11 for a range half, else 0. */
        float halfGap = 0.0f;
    };

    /** The slider of parameter index; half 0 for an ordinary slider, 1 or 2 for a range half. */
    WMKSlider(juce::WMKAudioParameter* parameter, std::uint32_t index, std::int32_t half, std::uint32_t handleLength,
              Environment environment = {});
    ~WMKSlider() override;

    /**
        The transform that places a handle of size {w, h} at x (before the
        transform) in a component of height componentHeight; with offset, a
        range half's handle leans toward the track's centre.
    */
    static juce::AffineTransform handleTransform(Geometry const& geometry, bool offset, float x, float w, float h,
                                                 float componentHeight);

    /** The centre of the transformed handle in the parent's coordinates. */
    juce::Point<float> handleCentre() const;

    Geometry const& getGeometry() const noexcept { return mGeometry; }
    /** The current, eased handle rectangle before the handle transform. */
    Rect getHandle() const noexcept { return mHandle; }
    bool isExpanded() const noexcept { return mExpanded; }
    std::shared_ptr<ControlPainter> const& getSliderPainter() const noexcept { return mSliderPainter; }

    /** Emitted after every handle update. */
    WMKSignals::Signal<void()> handleMoved;

    // ---- Overrides

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    bool hitTest(int x, int y) override;
    void focusLost(juce::Component::FocusChangeType cause) override;
    void updatePainterData() override;
    void beginKeyStep(juce::WMKKeyHandler::HeldKey const& key) override;
    void setEntryText(juce::String text) override;
    bool isInsideActiveArea(juce::Point<float> point) override;
    /** The control's update, once more after the handle's run has ended so that the handle lands on its target. */
    bool updateAnimations(bool force) override;

protected:
    void expand();
    void collapse();
    void setExpanded(bool expanded);
    /** The transformed handle's centre in the slider's own coordinates. */
    juce::Point<float> handleCentreInside() const;
    /** The press after the base's handling; false when a modifier click consumed it. */
    void handlePress(juce::MouseEvent const& e);
    void handleDrag(juce::MouseEvent const& e);
    /** A fine drag by d pixels along the axis (positive rightward or upward). */
    void dragFinely(float d, juce::Point<float> position);
    std::int32_t style() const noexcept { return mDefinition.style; }
    void publishHandle();
    void updateFocusRingFromHandle();

    Geometry mGeometry;
    std::shared_ptr<ControlPainter> mSliderPainter;
    bool mTextFromEntry = false;
    bool mExpanded = false;
    Rect mHandle;
    TextBounds mTextBounds;
    /** A modifier click consumed the press: drag events are ignored until the release. */
    bool mIgnoreDrag = false;
    /** The handle's run ended since the last update: the handle goes to its target. */
    bool mLanding = false;
};

/** The slider's drawing: shadow, body and value text of the handle under the handle transform. */
class WMKSlider::ControlPainter : public juce::WMKControl::Painter
{
public:
    ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition, float initialValue,
                   Geometry const* geometry);

    void paintControl(SkCanvas* canvas, Data const& data) override;

    /** The component height the render side transforms with: the scaffold's. */
    float componentHeight() const;

    Geometry const* const mGeometry;
    /**
        Stored by the message thread, loaded by the render thread, each access
        whole and sequentially consistent, so a frame never mixes two
        rectangles. The 16-byte value goes through libatomic, which may take
        a lock; neither side is the audio thread.
    */
    std::atomic<Rect> mHandleRect;
    std::atomic<bool> mShowText{false};
};

} // namespace juce
