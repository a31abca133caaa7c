#pragma once

#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    The control of kind 12: a transparent control laid over a handle of the
    visual panel. It gives the handle keyboard focus, a focus ring, keys,
    typed entry, a tooltip and the value text; every mouse event goes on to
    the sketch host, which does the dragging. The visual panel keeps the
    handle's geometry up to date through setHandle and the shared fields.

    Threads: message thread for the control, setHandle and the panel's writes;
    the painter reads the handle fields atomically on the render thread.
*/
class WMKSketchControl : public juce::WMKControl
{
public:
    class ControlPainter;

    /** Parameter index above 47: std::out_of_range("array::at"). host is not owned and outlives the control. */
    WMKSketchControl(juce::WMKAudioParameter* parameter, std::uint32_t index, juce::Component* host,
                     Environment environment = {});
    ~WMKSketchControl() override;

    /** The options a sketch control of this record is built with. */
    static ControlOptions sketchOptions(WMKParameterDefinition const& definition) noexcept;

    /** Message thread: the handle's rectangle and corner radius; the focus ring follows it. */
    void setHandle(juce::Point<float> position, juce::Point<float> extent, float radius);

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    /** Inside the handle's rounded rectangle; never while hidden with mPassThroughWhenHidden set. */
    bool hitTest(int x, int y) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void updatePainterData() override;

    ControlPainter& getSketchPainter() const noexcept { return *mSketchPainter; }
    juce::Component* getSketchHost() const noexcept { return mSketchHost; }

    /** Written by the visual panel: the tooltip shows the value after the name. */
    std::atomic<bool> mValueInTooltip{false};
    /** Written by the visual panel: a hidden handle lets clicks through. */
    std::atomic<bool> mPassThroughWhenHidden{true};

private:
    void pressed(juce::MouseEvent const& e);
    juce::String tooltipFor() const;

    ControlPainter* mSketchPainter = nullptr;
    std::shared_ptr<ControlPainter> mSketchPainterRef;
    juce::Component* mSketchHost = nullptr;
    /** The record's name as text. */
    juce::String mName;
};

/**
    Draws what the visual panel installs as mDrawCallback, then the value
    text's two lines inside the handle, rotated with it and clipped to its
    rounded rectangle.

    Threads: the handle fields are written on the message thread and read on
    the render thread, each as one atomic value (the rectangle as one 16-byte
    record). mDrawCallback is installed once before the first paint.
*/
class WMKSketchControl::ControlPainter : public juce::WMKControl::Painter
{
public:
    /** A handle rectangle: stored and loaded whole, never field by field. */
    struct alignas(16) HandleRect
    {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };

    ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition, float initialValue);
    ~ControlPainter() override;

    void paintControl(SkCanvas* canvas, Data const& data) override;

    std::atomic<HandleRect> mHandleRect{HandleRect{}};
    std::atomic<bool> mHandleHidden{false};
    std::atomic<float> mHandleRadius{0.0f};
    /** Radians about the rectangle's centre. */
    std::atomic<float> mHandleAngle{0.0f};
    std::function<void(SkCanvas*, ControlPainter*)> mDrawCallback;
};

} // namespace juce
