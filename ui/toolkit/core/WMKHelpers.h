#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

/** Small text and drawing helpers of the widget toolkit. */
namespace WMKHelpers
{

/**
    The symbol of the numbers font for a unit text ("dB/Oct", "kHz", "Hz",
    "dB", "%", "s", "ms" have their own symbols in styles 1 and 2; "BPM",
    "x", "#" and "b" one in every style), compared exactly; any other text
    comes back unchanged.
*/
juce::String unitGlyph(juce::String const& unit, int style);

/** The text between curly double quotes. */
juce::String quoted(juce::String text);

/**
    Physical pixels per component pixel along x: the component's width in its
    window, times the scale of the display under its top-left corner, rounded
    up to a whole pixel and divided by its own width. 0 for no component, one
    off the desktop, no display, or a width of 0. Message thread.
*/
float getComponentPixelScale(juce::Component const* component);

/**
    Shapes the text with the style and draws it in `area`: placed
    horizontally by the style's justification; vertical placement 2 puts the
    baseline on the area's bottom, any other value centres the line.
*/
void drawTextInRect(SkCanvas* canvas, char const* text, WMKTextStyle const& style, int verticalPlacement, SkRect area);

/**
    The path's subpaths, point for point and verb for verb (move, line,
    quadratic, cubic, close), each appended to the result as it ends. The
    result keeps the default fill type: the JUCE path's winding rule is not
    carried over.
*/
SkPath toSkPath(juce::Path const& path);

/**
    A call deferred on the message thread: each startTimer (interval in ms)
    gives exactly one call of the function once the interval has passed,
    unless the timer is stopped first. The owner decides whether a running
    timer is restarted (startTimer again) or left alone (isTimerRunning).

    Destruction stops the timer before the function goes, so a pending call
    never runs on an owner that is being destroyed. What the function throws
    is dropped: it must not leave the timer callback.

    Message thread only.
*/
class AsyncFunction : public juce::Timer
{
public:
    explicit AsyncFunction(std::function<void()> function);
    ~AsyncFunction() override;

    /** Stops the timer, then calls the function once when it holds a target. */
    void timerCallback() override;

private:
    std::function<void()> mFunction;
};

} // namespace WMKHelpers

} // namespace juce
