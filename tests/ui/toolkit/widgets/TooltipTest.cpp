// Tooltips: the tooltip window lets the mouse through near its edges, and a
// widget's tooltip client publishes its text only while hovered.

#include "tests/ui/toolkit/core/LookAndFeelTestSupport.h"
#include "ui/toolkit/widgets/WMKTooltipClient.h"
#include "ui/toolkit/widgets/WMKTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace tooltip_test {

namespace
{

class TooltipTest : public MessageThreadSuite
{
};

struct HitCase
{
    int width;
    int height;
    int x;
    int y;
    bool hits;
};

TEST_F(TooltipTest, WindowIsHitOnlyInsideTwelvePixelsFromItsEdges)
{
    constexpr HitCase kCases[] = {
        { 100, 40, 12, 12, true },  // the inner area's first pixel
        { 100, 40, 87, 27, true },  // its last pixel
        { 100, 40, 11, 20, false }, // left margin
        { 100, 40, 88, 20, false }, // right margin: the end is excluded
        { 100, 40, 50, 28, false }, // bottom margin
        { 100, 40, 50, 11, false }, // top margin
        { 20, 20, 10, 10, false },  // too small to have an inside
        { 20, 20, 12, 12, false },
        { 24, 24, 12, 12, false },  // an inside of width 0
        { 25, 25, 12, 12, true },
    };
    juce::WMKTooltipWindow window;
    for (auto const& c : kCases)
    {
        window.setSize(c.width, c.height);
        EXPECT_EQ(window.hitTest(c.x, c.y), c.hits) << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }
}

TEST_F(TooltipTest, InsideTheMarginsTheStandardHitTestDecides)
{
    juce::WMKTooltipWindow window;
    window.setSize(100, 40);
    window.setInterceptsMouseClicks(false, true);
    EXPECT_FALSE(window.hitTest(50, 20));

    juce::Component child;
    child.setBounds(40, 10, 20, 20);
    window.addAndMakeVisible(child);
    EXPECT_TRUE(window.hitTest(50, 20));
    EXPECT_FALSE(window.hitTest(30, 20));
    // Outside the inner area even a child under the point does not count.
    child.setBounds(0, 0, 100, 40);
    EXPECT_FALSE(window.hitTest(5, 5));
    window.removeChildComponent(&child);
}

TEST_F(TooltipTest, ClientPublishesOnlyWhatTheWidgetAsksFor)
{
    juce::WMKTooltipClient client;
    client.setTooltipText("Gain");
    EXPECT_EQ(client.getTooltip(), "");
    EXPECT_FALSE(client.mPublished);

    client.mHovered = true;
    client.publishTooltip();
    EXPECT_EQ(client.getTooltip(), "Gain");
    EXPECT_TRUE(client.mPublished);

    client.withdrawTooltip();
    EXPECT_EQ(client.getTooltip(), "");
    EXPECT_FALSE(client.mPublished);
    EXPECT_EQ(client.mTooltipText, "Gain");
}

TEST_F(TooltipTest, NewTextReachesTheShownTipOnlyWhileHoveredAndPublished)
{
    juce::WMKTooltipClient client;
    client.setTooltipText("Gain");
    client.mHovered = true;
    client.publishTooltip();

    // The same text again changes nothing, even where JUCE's copy was changed behind its back.
    client.setTooltip("elsewhere");
    client.setTooltipText("Gain");
    EXPECT_EQ(client.getTooltip(), "elsewhere");

    client.setTooltipText("Drive");
    EXPECT_EQ(client.getTooltip(), "Drive");
    EXPECT_EQ(client.mTooltipText, "Drive");

    // Published but no longer hovered: only stored.
    client.mHovered = false;
    client.setTooltipText("Mix");
    EXPECT_EQ(client.getTooltip(), "Drive");
    EXPECT_EQ(client.mTooltipText, "Mix");

    // Hovered but not published: only stored.
    client.mHovered = true;
    client.withdrawTooltip();
    client.setTooltipText("Tone");
    EXPECT_EQ(client.getTooltip(), "");
    EXPECT_EQ(client.mTooltipText, "Tone");
}

} // namespace

} // namespace tooltip_test
