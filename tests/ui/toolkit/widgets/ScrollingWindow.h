#pragma once

// A window on the test display for the scrolling tests: the test editor of
// the paint harness on the desktop, holding a panel that counts the wheel
// events and mouse-downs reaching it. Mouse and wheel events go through the
// window's peer, so hit testing, enter/exit and click interception are JUCE's
// own. Also a list of rows to scroll, and a consistency check of a viewport.

#include "tests/support/JuceWindowTest.h"
#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/widgets/WMKViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace scrolling_window
{

/** A plain parent that counts the wheel events and presses reaching it. */
struct CountingPanel : juce::Component
{
    void mouseWheelMove(juce::MouseEvent const&, juce::MouseWheelDetails const&) override { ++wheels; }
    void mouseDown(juce::MouseEvent const&) override { ++downs; }
    int wheels = 0;
    int downs = 0;
};

/** The editor window with the counting panel filling it. */
struct Window
{
    explicit Window(int width = 400, int height = 400)
    {
        editor.setTopLeftPosition(40, 40);
        editor.addToDesktop(0);
        editor.setVisible(true);
        panel.setBounds(0, 0, width, height);
        editor.addAndMakeVisible(panel);
    }

    ~Window()
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.removeFromDesktop();
    }

    /** A point of component's own coordinates in the window's. */
    juce::Point<float> inWindow(juce::Component& component, juce::Point<int> local) const
    {
        return editor.getLocalPoint(&component, local).toFloat();
    }

    void mouse(juce::Point<float> at, juce::ModifierKeys buttons = {})
    {
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    void moveTo(juce::Point<float> at) { mouse(at); }
    void press(juce::Point<float> at) { mouse(at, juce::ModifierKeys::leftButtonModifier); }
    void release(juce::Point<float> at) { mouse(at); }

    /** A full click (move, press, release) at a point of the window. */
    void click(juce::Point<float> at)
    {
        moveTo(at);
        press(at);
        release(at);
    }

    /** One wheel event at a point of the window with the keys held. */
    void wheel(juce::Point<float> at, float deltaX, float deltaY, int keys = 0)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        moveTo(at);
        juce::MouseWheelDetails details{};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        editor.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, time += 400, details);
        juce::ModifierKeys::currentModifiers = {};
    }

    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor{ processor, 400, 400 };
    CountingPanel panel;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** JUCE's GUI side on a display that has the window manager's atoms. */
using WindowTest = JuceWindowTest;

/** A plain component of rows, each rowHeight high: the viewed list. */
inline std::shared_ptr<juce::Component> makeList(int width, int rows, int rowHeight = 20)
{
    auto list = std::make_shared<juce::Component>();
    list->setSize(width, rows * rowHeight);
    return list;
}

/**
    What a viewport at rest must agree on: the viewed component sits where
    contentPositionFor puts the published view position, each shown bar's
    visible range starts at that position, and the visible size is what the
    holder shows of the content.
*/
inline void expectConsistent(juce::WMKViewport& viewport, std::string const& what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(viewport.content, nullptr);
    auto const area = viewport.lastVisibleArea;
    auto const& content = *viewport.content;
    EXPECT_EQ(content.getPosition(), viewport.contentPositionFor(area.getPosition()));
    EXPECT_EQ(-content.getY(), area.getY());
    EXPECT_EQ(-content.getX(), area.getX());
    EXPECT_EQ(viewport.verticalBar->totalEnd, content.getHeight());
    EXPECT_EQ(viewport.horizontalBar->totalEnd, content.getWidth());
    if (viewport.verticalBar->isVisible())
    {
        EXPECT_EQ(std::lround(viewport.verticalBar->visibleStart), area.getY());
    }
    if (viewport.horizontalBar->isVisible())
    {
        EXPECT_EQ(std::lround(viewport.horizontalBar->visibleStart), area.getX());
    }
    EXPECT_EQ(area.getHeight(), std::min(content.getHeight() - area.getY(), viewport.contentHolder.getHeight()));
    EXPECT_EQ(area.getWidth(), std::min(content.getWidth() - area.getX(), viewport.contentHolder.getWidth()));
}

} // namespace scrolling_window
