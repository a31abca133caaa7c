// Physical pixels per component pixel of components in real windows on the
// test display, at display scales set through JUCE's global scale factor.

#include "tests/support/XvfbAtoms.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace component_pixel_scale_window_test {

namespace
{

class ComponentPixelScaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keepWindowManagerAtoms()) << "no X display (DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") << ")";
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        if (gui != nullptr)
            juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        gui.reset();
    }

    /** A window of the given width at the given display scale. */
    std::unique_ptr<juce::Component> window(int width, float scale)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor(scale);
        auto component = std::make_unique<juce::Component>();
        component->setBounds(40, 40, width, 30);
        component->addToDesktop(0);
        component->setVisible(true);
        return component;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

} // namespace

TEST_F(ComponentPixelScaleTest, WidthInTheWindowTimesTheDisplayScaleRoundedUpPerOwnPixel)
{
    struct Case
    {
        int width;
        float scale;
        float expected;
    };
    for (Case c : { Case{ 100, 2.0f, 2.0f }, Case{ 101, 1.5f, 152.0f / 101.0f }, Case{ 100, 1.0f, 1.0f } })
    {
        auto const component = window(c.width, c.scale);
        ASSERT_NE(component->getPeer(), nullptr);
        EXPECT_FLOAT_EQ(juce::WMKHelpers::getComponentPixelScale(component.get()), c.expected)
            << c.width << " px at scale " << c.scale;
    }
}

TEST_F(ComponentPixelScaleTest, AChildIsMeasuredInItsWindowsSpace)
{
    auto const top = window(300, 1.5f);
    juce::Component child;
    child.setBounds(10, 5, 50, 10);
    child.setTransform(juce::AffineTransform::scale(2.0f));
    top->addAndMakeVisible(child);
    // 100 window pixels at scale 1.5 cover 150 physical pixels: 3 per own pixel.
    EXPECT_FLOAT_EQ(juce::WMKHelpers::getComponentPixelScale(&child), 3.0f);
    top->removeChildComponent(&child);
}

TEST_F(ComponentPixelScaleTest, NoWidthNoComponentOrNoWindowGivesZero)
{
    // A window is at least a pixel wide; a component inside one can have no width.
    auto const top = window(300, 2.0f);
    juce::Component empty;
    empty.setBounds(10, 5, 0, 10);
    top->addAndMakeVisible(empty);
    ASSERT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(juce::WMKHelpers::getComponentPixelScale(&empty), 0.0f);
    top->removeChildComponent(&empty);

    EXPECT_EQ(juce::WMKHelpers::getComponentPixelScale(nullptr), 0.0f);
    juce::Component loose;
    loose.setBounds(0, 0, 100, 30);
    EXPECT_EQ(juce::WMKHelpers::getComponentPixelScale(&loose), 0.0f);
}

} // namespace component_pixel_scale_window_test
